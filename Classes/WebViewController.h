#pragma once
// A full-window page with a close button. Linux has no web view: loading
// hands the address to the system's URL policy (OpenURLInSystem), and the
// controller keeps the layout and texts a window shell draws. Closing resumes
// the player.
#include "Runtime/Containers/CoreString.h"

struct WebViewFrame
{
    double x;
    double y;
    double width;
    double height;
};

// In points.
inline constexpr WebViewFrame kWebViewFrame{0.0, 16.0, 320.0, 432.0};
inline constexpr WebViewFrame kWebViewCloseButtonFrame{0.0, 448.0, 320.0, 32.0};

class WebViewController
{
public:
    struct WebView
    {
        WebViewFrame frame = kWebViewFrame;
        bool scalesPageToFit = true;
        bool shown = false;
        core::string html;
    };
    struct CloseButton
    {
        WebViewFrame frame = kWebViewCloseButtonFrame;
        core::string title{"Close"};
        bool shown = false;
    };

    WebViewController() = default;
    ~WebViewController();

    void Load(const char* url);
    // The close button's action.
    void Action();
    void WebViewDidStartLoad() {}
    void WebViewDidFinishLoad() {}
    // Shows the red error page with the error's description.
    void WebViewDidFailLoad(const char* description);

    const WebView& GetWebView() const { return m_webView; }
    const CloseButton& GetCloseButton() const { return m_closeButton; }

    static core::string FormatErrorPage(const char* description);

private:
    void RemoveViews();

    WebView m_webView;
    CloseButton m_closeButton;
};
