/*
 * Windows platform layer. It attaches to or opens a console, initialises COM for the GUI thread,
 * and rebuilds UTF-8 arguments from the wide command line. After attachWindow, a native event
 * filter on that window's messages keeps the frame's dark title bar in step with the user's app
 * theme. Capture exclusion uses the same stored window handle, and memory is read for the current
 * process.
 */
#include "platform/win32/win32_platform_integration.h"

#include <QCoreApplication>
#include <QWidget>

#include <dwmapi.h>
#include <objbase.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

namespace qmc::host {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDKs do not name it.
constexpr DWORD immersiveDarkModeAttribute = 20;
constexpr wchar_t personalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

} // namespace

std::unique_ptr<PlatformIntegration> PlatformIntegration::create()
{
    return std::make_unique<Win32PlatformIntegration>();
}

Win32PlatformIntegration::~Win32PlatformIntegration()
{
    // The platform outlives the QApplication in runHostProgram, so the application may already be
    // gone; the filter is removed only while the application still exists.
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void Win32PlatformIntegration::attachConsole()
{
    // A program started from a console writes into it; under a debugger without one, open one.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        // Reached only when there is no parent console and a debugger is attached. The reopened
        // streams send C stdio to the new console, and sync_with_stdio keeps the C++ streams in
        // step.
        if (::AllocConsole()) {
            FILE *unused = nullptr;
            freopen_s(&unused, "CONOUT$", "w", stdout);
            freopen_s(&unused, "CONOUT$", "w", stderr);
            std::ios::sync_with_stdio();
        }
    }
}

void Win32PlatformIntegration::initializeThread()
{
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // SUCCEEDED also covers a thread that was already initialised, which still needs its own
    // CoUninitialize, so the calls stay balanced.
    m_comInitialized = SUCCEEDED(result);
}

void Win32PlatformIntegration::uninitializeThread()
{
    if (m_comInitialized)
        ::CoUninitialize();
    m_comInitialized = false;
}

QByteArrayList Win32PlatformIntegration::entryArguments(int, char **) const
{
    // The narrow argv of the C runtime is in the ANSI code page; the wide command line is not lossy.
    QByteArrayList arguments;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    for (int i = 1; i < count; ++i) {
        const int size
            = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // A zero size means the argument cannot be converted, for example an unpaired surrogate
        // rejected by WC_ERR_INVALID_CHARS, so it becomes an empty text.
        if (size <= 0) {
            arguments.append(QByteArray(""));
            continue;
        }
        // With length -1 the size counts the terminating null. For "ab" the size is 3, so the
        // array holds 2 bytes and the null lands in QByteArray's own terminator slot.
        QByteArray utf8(size - 1, Qt::Uninitialized);
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, utf8.data(), size, nullptr, nullptr);
        arguments.append(utf8);
    }
    ::LocalFree(wide);
    return arguments;
}

void Win32PlatformIntegration::attachWindow(QWidget *topLevel)
{
    // The frame window itself, not a child: display affinity only works on top-level windows.
    m_window = reinterpret_cast<HWND>(topLevel->window()->winId());
    applyTitleBarTheme();
    // A second attachWindow only replaces the handle; the filter is installed once.
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
}

void Win32PlatformIntegration::setCaptureExcluded(bool excluded)
{
    // Before attachWindow there is no handle, and the request is dropped.
    if (!m_window)
        return;
    // Fails without desktop composition; the caller is answered success all the same.
    ::SetWindowDisplayAffinity(m_window, excluded ? WDA_MONITOR : WDA_NONE);
}

qint64 Win32PlatformIntegration::residentMemoryKib() const
{
    PROCESS_MEMORY_COUNTERS counters {};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return qint64(counters.WorkingSetSize / 1024);
}

bool Win32PlatformIntegration::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG" || !m_window)
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->hwnd != m_window)
        return false;
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        applyTitleBarTheme();
    else if (msg->message == WM_SETTINGCHANGE && msg->lParam
        && ::lstrcmpW(reinterpret_cast<LPCWSTR>(msg->lParam), L"ImmersiveColorSet") == 0)
        applyTitleBarTheme();
    // Always returns false, so Qt still handles every message itself.
    return false;
}

void Win32PlatformIntegration::applyTitleBarTheme() const
{
    DWORD lightTheme = 1;
    DWORD size = sizeof lightTheme;
    const LSTATUS status = ::RegGetValueW(
        HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    // If the value cannot be read, the title bar keeps whatever attribute it already had.
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(m_window, immersiveDarkModeAttribute, &dark, sizeof dark);
}

} // namespace qmc::host
