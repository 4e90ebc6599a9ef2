#pragma once
#include <QStringList>

// Compares the columns of every existing table of KORU with the table's
// definition: a table that differs would take the update and then fail every
// save of the client, so the update stops and names each difference.
namespace TableCheck {
// One line per difference ("M_KA.KANM: …"), in the tables' order and the
// definition's column order; empty when every table matches. Throws DbError.
QStringList Differences();
}
