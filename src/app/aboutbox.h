#pragma once

#include <QDialog>

class QPushButton;
class ShellService;

// The About box: created once at start, shown modally and reused. The site button opens the
// maker's web address and closes the box with Accepted; "OK" closes it with Rejected.
class TForm2 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(ShellService &shell, QWidget *parent = nullptr);

    QPushButton *dxButton1() const { return m_dxButton1; } // site button
    QPushButton *dxButton2() const { return m_dxButton2; } // "OK"

    void Button1Click();
    void BitBtn1Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ShellService &m_shell;
    QPushButton *m_dxButton1;
    QPushButton *m_dxButton2;
};
