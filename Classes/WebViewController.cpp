/*
 * Keeps the shown flags and the error text of a web page window, hands the address itself to the
 * system, and hides the views again on closing or destruction.
 */
#include "Classes/WebViewController.h"
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/Format.h"

WebViewController::~WebViewController()
{
    RemoveViews();
}

void WebViewController::Load(const char* url)
{
    m_webView.shown = true;
    m_closeButton.shown = true;
    OpenURLInSystem(url);
}

void WebViewController::Action()
{
    RemoveViews();
    SetPlayerPause(0, true);
}

void WebViewController::WebViewDidFailLoad(const char* description)
{
    // Just the text changes; whether the view is shown stays as it was.
    m_webView.html = FormatErrorPage(description);
}

core::string WebViewController::FormatErrorPage(const char* description)
{
    return Format("<html><center><font size=+5 color='red'>An error occurred:<br>%s</font></center></html>", description ? description : "");
}

void WebViewController::RemoveViews()
{
    m_webView.shown = false;
    m_closeButton.shown = false;
}
