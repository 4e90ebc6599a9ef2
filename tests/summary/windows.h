#pragma once
// The summary windows opened as the tests drive them: shown, active, and
// without a nested event loop.
#include "CommonU.h"
#include "FrmMainU.h"
#include "FrmUpdTaiyouU.h"
#include "Session.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace SummaryWindows {
inline std::unique_ptr<TFrmUpdTaiyou> openEditor(int kno, int verno)
{
    auto e = std::make_unique<TFrmUpdTaiyou>();
    e->KNO = kno;
    e->VERNO = verno;
    e->show();
    e->activateWindow();
    if (!QTest::qWaitForWindowActive(e.get()))
        qWarning("editor not active");
    return e;
}

// The main window after its set-up, the login taken as done.
inline std::unique_ptr<TFrmMain> openMain()
{
    TFrmMain::LoginRunner() = [](QWidget*) { return true; };
    auto m = std::make_unique<TFrmMain>();
    m->show();
    QDeadlineTimer deadline(10000);
    while (!m->SetupDone() && !deadline.hasExpired())
        QTest::qWait(10);
    return m;
}

// Whose autosave set an editor writes now: the logged-in user on the
// database ADOCPOST is connected to.
inline AutosaveOwner sessionOwner() { return AutosaveOwner{G().login.userId, SummaryStore::DatabaseIdentity()}; }
// Where the editor keeps that set.
inline QString autosaveFolder() { return AutosaveFiles::FolderOf(AppDataFolder(), sessionOwner()); }

// The editor the main window opens is shown and `steps` act on it; the
// runner returns the result it closed with (Rejected while still open).
inline void runEditorWith(std::function<void(TFrmUpdTaiyou&)> steps, int* opened = nullptr)
{
    TFrmMain::EditorRunner() = [steps, opened](TFrmUpdTaiyou& e) {
        if (opened)
            ++*opened;
        e.show();
        e.activateWindow();
        if (!QTest::qWaitForWindowActive(&e))
            qWarning("editor not active");
        steps(e);
        return e.isVisible() ? int(QDialog::Rejected) : e.result();
    };
}
}
