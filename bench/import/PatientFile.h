#pragma once
// What the import benchmarks share: their database, and the file they read
// (a header, then one patient a line, every column filled, Japanese texts in
// code page 932, as another system exports it). The file is written a few
// thousand rows at a time, so that writing a million patients takes no
// memory worth counting.
#include "Cp932.h"
#include "Schema.h"
#include "UntDM.h"

#include <QFile>
#include <QString>
#include <stdexcept>

namespace BenchImport {
// Connects to the benchmark's database (bench/support/bench-db.sh) as its
// owner and creates the tables.
inline void ConnectOwner()
{
    const auto env = [](const char* name, const QString& fallback) {
        const QString v = qEnvironmentVariable(name);
        return v.isEmpty() ? fallback : v;
    };
    dmMAIN = new TdmMAIN;
    dmMAIN->Connect(env("KORU_BENCH_DSN", QStringLiteral("KoruBench")), QStringLiteral("postgres"),
        env("PGPASSWORD", qEnvironmentVariable("KORU_TEST_DBPASS")));
    Schema::CreateMissing();
}

inline void WritePatientFile(const QString& path, int rows)
{
    static const char* const family[] = {"山田", "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "中村"};
    static const char* const given[] = {"太郎", "花子", "一郎", "恵子", "健", "美咲"};
    static const char* const kana[] = {"ﾔﾏﾀﾞ", "ｻﾄｳ", "ｽｽﾞｷ", "ﾀｶﾊｼ", "ﾀﾅｶ", "ｲﾄｳ", "ﾜﾀﾅﾍﾞ", "ﾅｶﾑﾗ"};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the generated file");
    QString text = QStringLiteral("患者番号,カナ,氏名,性別,生年月日,郵便番号,住所１,住所２,電話番号,携帯番号,FAX,MAIL,備考\r\n");
    for (int i = 1; i <= rows; ++i) {
        const int f = i % 8, g = i % 6;
        text += QStringLiteral("%1,%2 ﾀﾛｳ,\"%3　%4\",%5,%6/%7/%8,%9,")
                    .arg(i)
                    .arg(QString::fromUtf8(kana[f]))
                    .arg(QString::fromUtf8(family[f]), QString::fromUtf8(given[g]))
                    .arg(i % 2)
                    .arg(1930 + i % 80)
                    .arg(1 + i % 12)
                    .arg(1 + i % 28)
                    .arg(QStringLiteral("%1-%2").arg(100 + i % 900).arg(i % 10000, 4, 10, QLatin1Char('0')));
        text += QStringLiteral("東京都千代田区丸の内%1丁目,第%2ビル%3階,03-%4-%5,090-%4-%5,03-%5-%4,patient%6@example.jp,"
                               "\"定期受診中、\"\"要確認\"\"\"\r\n")
                    .arg(1 + i % 9)
                    .arg(i % 50)
                    .arg(1 + i % 30)
                    .arg(1000 + i % 9000)
                    .arg(i % 10000, 4, 10, QLatin1Char('0'))
                    .arg(i);
        if (i % 5000 == 0 || i == rows) {
            if (file.write(Cp932::Encode(text)) < 0)
                throw std::runtime_error("cannot write the generated file");
            text.clear();
        }
    }
    if (!text.isEmpty() && file.write(Cp932::Encode(text)) < 0)
        throw std::runtime_error("cannot write the generated file");
}
}
