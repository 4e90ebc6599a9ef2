/*
 * Holds the one state the process shares and turns job and sex codes into display texts.
 */
#include "Session.h"

ProcessState& G()
{
    // Built at the first call; later calls return the same object.
    static ProcessState state;
    return state;
}

QString JobTypeText(int jtyp)
{
    switch (jtyp) {
    case 0:
        return QStringLiteral("医師");
    case 1:
        return QStringLiteral("ＤＣ");
    default:
        return QStringLiteral("その他");
    }
}

QString SexText(int sex)
{
    switch (sex) {
    case 0:
        return QStringLiteral("男性");
    case 1:
        return QStringLiteral("女性");
    default:
        return QStringLiteral("不明");
    }
}
