#pragma once

#include <QString>

// Shows the boxes a page's script asks for (alert, confirm, prompt). The window shows real boxes;
// tests answer them.
class PageDialogHost {
public:
    enum class Kind { Alert, Confirm, Prompt };

    struct Request final {
        Kind kind = Kind::Alert;
        QString title;
        QString text;
        // The prompt's default answer.
        QString value;
        // The box offers to stop this page's further dialogs.
        bool offerStop = false;
    };

    struct Answer final {
        // OK (for an alert, any closing of the box); false is Cancel or a dismissed box.
        bool accepted = false;
        // The prompt's answer.
        QString value;
        // The user chose to stop this page's further dialogs.
        bool stopDialogs = false;
    };

    virtual ~PageDialogHost() = default;

    // Shows one box and returns when it has been answered or dismissed.
    virtual Answer ask(const Request &request) = 0;
    // Closes the boxes that are up as dismissed; their ask() returns.
    virtual void dismissAll() = 0;
};
