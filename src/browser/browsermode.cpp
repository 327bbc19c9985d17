#include "browser/browsermode.h"

#include "app/mainwindow.h"

BrowserMode::BrowserMode(TForm1 *form) : QObject(form), m_form(form) {}

void BrowserMode::fffClick() {}
void BrowserMode::SpeedButton2Click() { m_form->flags().SkipBodyCapture = true; }
bool BrowserMode::editControlBusy() const { return false; }
void BrowserMode::stopBrowser() {}
void BrowserMode::releaseEditControl() {}
