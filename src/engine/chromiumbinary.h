#pragma once

#include <QString>
#include <QStringList>

// Which Chromium the program drives, and whether it will do. The choice, first that is given:
// the command line's --chromium, the environment's VANTOREL_CHROMIUM, the setting; otherwise
// the system's Chromium (Debian's package chromium-headless-shell, then chromium), then other
// Chromium-based browsers found on the path.
struct ChromiumBinary final {
    // The oldest release whose engine has what today's pages use without a feature test
    // (Uint8Array.fromBase64 and RegExp.escape came last among them).
    static constexpr int minimumMajor = 140;
    static constexpr const char *environmentVariable = "VANTOREL_CHROMIUM";

    QString path;
    // "Chromium 156.0.8078.149", as the binary says of itself.
    QString product;
    QString version;
    int major = 0;
    // Why it will not do; empty when it will.
    QString error;

    bool usable() const { return error.isEmpty(); }

    // The User-Agent this release sends as a desktop browser (the headless one says
    // "HeadlessChrome", which pages may treat as a robot).
    QString userAgent() const;

    // The binary for a choice (the command line's or the setting's; empty: none), with its
    // version read from it (about 0.1 s). Results are kept per path for the program's run.
    static ChromiumBinary find(const QString &choice = QString());
    // The candidates tried when nothing is chosen, in order.
    static QStringList defaultCandidates();
    // Reads "Chromium 156.0.8078.149 ..." or "Google Chrome 156.0.8078.149"; false if no version.
    static bool parseVersion(const QString &output, ChromiumBinary *binary);
};
