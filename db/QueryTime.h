#pragma once
#include <QtGlobal>

// Time this thread has spent in the query layer since it started: sending
// statements, waiting for the server and reading rows into values, each
// call counted once however the layer's own calls nest. What a window does
// with the values is not in it, which makes it the figure to hold against
// another client running the same statements.
namespace QueryTime {
qint64 SpentNs();
}
