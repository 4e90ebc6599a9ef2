#pragma once
#include "SummaryRules.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

// One version of a discharge summary as a value: what the editor shows and
// saves, what the store reads and writes, and what every reader of a whole
// summary starts from. No window and no database here.

// Positions of the five doctors in SummaryHeader::doctors, the order of the
// editor's lists and of the stored columns SYUDR, TANDR1, TANDR2, TANDR3, WDR.
enum DoctorSlot { AttendingDoctor = 0, FirstDoctorInCharge = 1, WritingDoctor = 4 };
inline constexpr int kDoctorCount = 5;
inline constexpr const char* kDoctorColumns[kDoctorCount] = {"SYUDR", "TANDR1", "TANDR2", "TANDR3", "WDR"};

// The admission facts of a version, as the editor's header edits them.
struct SummaryHeader {
    int kacd = 0; // department; 0 while none is chosen
    QDate ndte; // admission day
    QDate tdte; // discharge day; the empty date when not discharged
    int nsyu = 0; // 0 "定例", 1 "予定外"
    int nyucnt = 0; // admission count, this admission included
    QString nyuriyu; // chief complaint or reason for admission
    std::array<QString, kDoctorCount> doctors; // user IDs; empty when none is chosen
    bool operator==(const SummaryHeader&) const = default;
};

// The five narrative texts, line breaks as CR LF.
struct SummaryTexts {
    QString nyubefkeika; // course before admission
    QString nyukeika; // course in hospital
    QString taijouho; // condition at discharge
    QString taiyaku; // medication at discharge
    QString taihou; // plan at discharge
    bool operator==(const SummaryTexts&) const = default;
};

struct SummaryVersion {
    int kno = 0;
    int verno = 1;
    int actkbn = 1; // 1 current version, 0 superseded or deleted
    int delkbn = 0; // 1 deleted
    qint64 id = 0; // the patient
    SummaryHeader header;
    SummaryTexts texts;
    std::array<MarkValue, 3> marks; // 記載完了, 承認, 完成確認, in MarkKind order
    QDateTime verdte = ZeroDateTime(); // when this version was completion-confirmed
    // Fingerprint of the stored row as it was read: a save writes only onto
    // the row exactly as its reader saw it.
    QString rowSum;
    bool operator==(const SummaryVersion&) const = default;

    const MarkValue& Mark(MarkKind kind) const { return marks[static_cast<size_t>(kind)]; }
    // The state the editing and deletion rules decide on.
    SummaryRowState State() const;
    bool Discharged() const;
};

// Whether the two agree on everything the editor lets the user change: the
// header, the texts and whether each mark is set. The patient, the key, the
// row state, the fingerprint, the marks' users and times and the version date
// are not the user's to change there.
bool SameEdits(const SummaryVersion& a, const SummaryVersion& b);

// The marks and the version date a save writes, from the version as loaded
// and the mark buttons now (W, S, K); every newly set mark gets `saveTime`.
void ApplyMarkButtons(SummaryVersion& v, const SummaryVersion& loaded, const std::array<bool, 3>& down, const QString& loginUser,
    const QDateTime& saveTime);
