#pragma once
#include <QString>

// The logged-in user, filled once by a successful login and never cleared.
struct LoginState {
    QString userId;
    QString userName;
    int jtyp = 9;
    bool wok = false; // may set writing completed
    bool sok = false; // may approve
    bool kok = false; // may confirm completion
    bool mntflg = false; // maintenance user
};

// Values the whole process shares.
struct ProcessState {
    QString appDataFolder;
    QString dbSource;
    QString dbUser;
    QString dbPass;
    LoginState login;
    bool pavoExists = false; // schema PAVO with its M_KANJA is in the database
    bool pavoLink = false; // M_SYSTEM code 10 switched on
};

ProcessState& G();

// Job type text as the main window shows it.
QString JobTypeText(int jtyp);
// Sex as the patient headers show it: "男性", "女性", else "不明".
QString SexText(int sex);
