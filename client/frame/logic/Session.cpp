#include "Session.h"

ProcessState& G()
{
    static ProcessState state;
    return state;
}

QString JobTypeText(int jtyp)
{
    switch (jtyp) {
    case 0: return QStringLiteral("医師");
    case 1: return QStringLiteral("ＤＣ");
    default: return QStringLiteral("その他");
    }
}
