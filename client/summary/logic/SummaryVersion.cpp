#include "SummaryVersion.h"
#include "CommonU.h"

SummaryRowState SummaryVersion::State() const
{
    return SummaryRowState{actkbn, delkbn, marks[0].flag, marks[1].flag, marks[2].flag};
}

bool SummaryVersion::Discharged() const { return !IsEmptyDate(header.tdte); }

bool SameEdits(const SummaryVersion& a, const SummaryVersion& b)
{
    // Of a mark the user sets or releases only its flag: who and when follow
    // from the save, and a stored row may carry a user, a time or a version
    // date that a mark not set leaves behind.
    for (size_t i = 0; i < a.marks.size(); ++i)
        if (a.marks[i].flag != b.marks[i].flag)
            return false;
    return a.header == b.header && a.texts == b.texts;
}

void ApplyMarkButtons(SummaryVersion& v, const SummaryVersion& loaded, const std::array<bool, 3>& down, const QString& loginUser,
    const QDateTime& saveTime)
{
    for (size_t i = 0; i < v.marks.size(); ++i)
        v.marks[i] = MarkToWrite(loaded.marks[i], down[i], loginUser, saveTime);
    v.verdte = VersionDateToWrite(loaded.Mark(MarkKind::K), loaded.verdte, down[2], saveTime);
}
