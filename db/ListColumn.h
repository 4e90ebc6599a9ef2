#pragma once
#include <QString>

// A column of a list read in rowsets (see TKoruQuery::AddListSelect): its
// name, its SQL expression and the type the workstation reads it as.
struct TListColumn {
    enum Type { Text, Int, Int64, DateTime };
    QString name;
    QString expression;
    Type type = Text;
};
