#pragma once
#include <QDialog>

class QAbstractButton;
class QLabel;
class QStatusBar;
class QTimer;
class QVBoxLayout;

// How Enter behaves in a window: it moves the focus to the next control in
// tab order; in a memo it breaks the line unless the window moves from every
// control. On a focused button it presses the button.
enum class EnterMode { None, NextExceptMemo, NextEverywhere };
void SetEnterMode(QWidget* window, EnterMode mode);
// Enter in `field` presses `button` instead of moving on: the last field of a
// form that is sent as soon as it is filled in.
void SetEnterPresses(QWidget* field, QAbstractButton* button);
// Installs the application-wide key handling once.
void InstallKeyRouting();
// Shows in the status bar of every open window that an access could not be
// recorded (the access log keeps the row until the server is back).
void InstallAccessLogNotice();

// The base of most windows: status bar with date, time, user and hint, a
// one-second timer, Esc to close, Enter to move on.
class TFrmOBase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmOBase(QWidget* parent = nullptr);

    QStatusBar* stb() const { return m_stb; }
    QTimer* Timer1() const { return m_timer; }
    // The window's content goes here; the status bar stays at the bottom.
    QVBoxLayout* Body() const { return m_body; }
    void RefreshStatus();
    void ShowHint(const QString& hint);

    void reject() override;

protected:
    // Asked before the window closes by Esc, the close box or close().
    virtual bool CanClose() { return true; }
    void closeEvent(QCloseEvent* e) override;
    // The first show puts the window where its user last left it, within the
    // screen it is on; hiding it keeps that place for the next time.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QStatusBar* m_stb;
    QLabel* m_panels[4];
    QTimer* m_timer;
    QVBoxLayout* m_body;
    bool m_closing = false;
    bool m_placed = false;
};
