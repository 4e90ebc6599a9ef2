#pragma once
#include <QApplication>

// The application object of KoruClient and KoruSetup.
//
// Both programs speak Japanese whatever the workstation is set to: Qt's own
// Japanese translation gives the standard buttons (はい, いいえ, OK) and the
// Japanese locale gives the dates and calendars their names; the Windows font
// names the windows ask for are mapped to the installed IPA fonts.
//
// No error ends the program: an exception that a window left uncaught is
// stopped where the event loop hands out the event, shown through the
// message seam, and the program carries on with its next event.
class KoruApplication : public QApplication {
    Q_OBJECT
public:
    KoruApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void UseJapanese();
};
