#pragma once

#include <QObject>

class TForm1;

// Browser mode of the main window: navigation, body capture, element extraction, list selection.
class BrowserMode final : public QObject {
    Q_OBJECT
public:
    explicit BrowserMode(TForm1 *form);

    // Navigation start.
    void fffClick();
    // Browser cancel: skip the next body capture, stop the browser, new empty editing document.
    void SpeedButton2Click();

    // The HTML editing control's Busy.
    bool editControlBusy() const;
    // Stop on the embedded browser.
    void stopBrowser();
    // Releases the HTML editing control; nothing touches it afterwards.
    void releaseEditControl();

private:
    TForm1 *m_form;
};
