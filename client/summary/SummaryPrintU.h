#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class TplPrev;

// One row of each table printed on the discharge summary.
struct TrecAlle {
    int HKBN = 0;
    QDate ADDDTE;
    QString ALLEHIN, HANNOU, HJIKI, COMM;
    int KAFAMY = 0, KAHOSP = 0;
};
struct TrecDevi {
    QDate ADDDTE;
    QString DEVICE, COMM;
};
struct TrecByo {
    int BNO = 0, SNO = 0;
    QString SNO1, SNO2, BYONM, ICD102013, HJIKI, BIKO;
    int DISTKBN = 0, TENKI = 0;
    QDate ADDDTE;
};
struct TrecOpe {
    QDate OPEDTE;
    QString OPENM, KCODE, OPEDR1NM, OPEDR2NM, JYO1NM, JYO2NM, COMM;
};

// Everything one printout shows, read from the database at once.
struct TSummaryPrintData {
    QString hospNm, hospPost, hospAdr, hospTel, hospFax;
    int kno = 0, verno = 0, actkbn = 0, delkbn = 0;
    qint64 id = 0;
    QString knjName, knjKana, postCd, adr1, adr2, tel, keitai, kanm;
    int sex = -1, nsyu = 0, nyucnt = 0, sflg = 0, kflg = 0;
    QDate birth, ndte, tdte;
    QDateTime verdte;
    QString nyuriyu, nyubefkeika, nyukeika, taijouho, taiyaku, taihou;
    QString syudrNm, wdrNm, sNm;
    QStringList tandrNms;
    QVector<TrecAlle> aryAlle;
    QVector<TrecDevi> aryDevi;
    QVector<TrecByo> aryByo;
    QVector<TrecOpe> aryOpe;
};

// Reads the printout's data; false when the summary does not exist. Throws DbError.
bool ReadSummaryPrintData(int kno, int verno, TSummaryPrintData& data);

// "不明", "2023年頃", "2023年5月頃" or "2023/5/15" for an onset of 8 digits.
QString PrintOnsetText(const QString& hjiki);

// Lays the A4 退院時要約 out on the preview component (begin to end document).
// printedAt is the server time printed when withTime is on.
void ComposeSummary(TplPrev& prev, const TSummaryPrintData& d, const QDateTime& printedAt, bool withFacility,
                    bool withTime);

// The whole print command: reads, composes and shows the preview. Shows
// "この患者IDは存在しません。" when the summary is gone. False when nothing was shown.
bool PrintSummary(int kno, int verno, bool withFacility, bool withTime, TplPrev* target = nullptr);
