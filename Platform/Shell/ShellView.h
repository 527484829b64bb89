#pragma once
// A rectangle of the user interface: the kit's view.

struct ShellEdgeInsets
{
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
};

class ShellView
{
public:
    using SafeAreaInsetsBody = ShellEdgeInsets (*)(const ShellView& view);

    virtual ~ShellView() = default;

    // Native on kits from 11.0 (no screen edges cut into a headless view); on
    // older kits the added body, or zero insets.
    ShellEdgeInsets SafeAreaInsets() const;
    static bool InstancesRespondToSafeAreaInsets();
    static void AddSafeAreaInsets(SafeAreaInsetsBody body);
    static void ResetForTests();
};
