/*
 * Reads one version of a discharge summary and lays it out for print on a TplPrev. PrintSummary
 * fetches the server time and the document, has ComposeSummary draw it, records the access and
 * shows the job. In Composer, the sections below the header take the y where they may begin and
 * return the y where the next may follow, which is how they stack and cross pages. Brush and font
 * settings stay on the TplPrev between steps, so a step sets those it depends on. Coordinates are
 * fixed page units, with the frame from 170 to 1930 across.
 */
#include "SummaryPrintU.h"
#include "AccessLog.h"
#include "CommonU.h"
#include "DbError.h"
#include "EraDate.h"
#include "MsgU.h"
#include "PlPrev.h"
#include "PlSetPrinter.h"
#include "PrintFormU.h"
#include "PrintoutHeadU.h"

#include <QApplication>
#include <algorithm>

namespace {

const QColor kSilver(192, 192, 192);
using H = TplPrev::HAlign;
using V = TplPrev::VAlign;

// An empty date gives an empty string, so its cell stays blank. Months and days carry no leading
// zero: 5 March 2024 becomes 2024/3/5.
QString ymd(const QDate& d) { return IsEmptyDate(d) ? QString() : d.toString(QStringLiteral("yyyy/M/d")); }

} // namespace

namespace {

// The drawing steps of the printout on one preview component.
class Composer {
public:
    // Only references are kept, into the document and to the preview, so both must outlive the
    // Composer. ComposeSummary uses it as a temporary for a single Run.
    Composer(TplPrev& p, const SummaryDocument& d) : p(p), d(d), v(d.version), h(d.version.header), pt(d.patient) { }

    void Run(const QDateTime& printedAt, bool withFacility, bool withTime)
    {
        p.SetTitle(QStringLiteral("退院サマリー印刷"));
        p.BeginDoc();
        p.SetFontName(kPrintFont);
        p.SetLineWidth(1);
        Text(170, 200, 1000, 250, Title(), 12, H::Left, V::Top);
        if (withTime)
            Text(1000, 200, 1930, 245, printedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), 9, H::Right, V::Bottom);
        Header();
        // The bottom edge of the header frame, where the first section begins.
        int y = 465;
        // A list without entries is left out together with its heading, while the chief complaint
        // and the five texts are printed even when empty. PageCheck wraps each list so that the
        // section after it does not begin too low on the page.
        if (!d.aryAlle.isEmpty())
            y = PageCheck(Allergies(y));
        if (!d.aryDevi.isEmpty())
            y = PageCheck(Devices(y));
        if (!d.aryByo.isEmpty())
            y = PageCheck(Diagnoses(y));
        y = ChiefComplaint(y);
        y = TextBlock(y, QStringLiteral("入院までの経過（現病歴・既往歴・入院時現症,等）"), v.texts.nyubefkeika, false);
        y = TextBlock(y, QStringLiteral("入院経過"), v.texts.nyukeika, false);
        if (!d.aryOpe.isEmpty())
            y = PageCheck(Operations(y));
        y = TextBlock(y, QStringLiteral("退院時状況"), v.texts.taijouho, false);
        y = TextBlock(y, QStringLiteral("退院時投薬"), v.texts.taiyaku, false);
        // Passed as the last block, so that it does not open a new page behind itself; the
        // facility lines may still have to go below it.
        y = TextBlock(y, QStringLiteral("退院時方針"), v.texts.taihou, true);
        if (withFacility)
            Foot(y);
        // Done once all sections are drawn, when every page exists, and before EndDoc closes the
        // document.
        PrintPageMarks(p, QStringLiteral("患者ID %1　%2").arg(v.id).arg(pt.name.trimmed()));
        p.EndDoc();
    }

private:
    // Deletion outranks supersession: a version with delkbn 1 is titled 削除済 even when its actkbn
    // is 0.
    QString Title() const
    {
        if (v.delkbn == 1)
            return QStringLiteral("退院時要約 【削除済】");
        if (v.actkbn != 0)
            return QStringLiteral("退院時要約");
        return QStringLiteral("退院時要約 【旧version】");
    }

    void Text(int l, int t, int r, int b, const QString& text, int size, H h, V v) { CellText(p, l, t, r, b, text, size, h, v); }
    // A value shrunk from 10 points until it fits the box, wrapped inside it
    // when even 6 points is too wide.
    void Fit(int l, int t, int r, int b, const QString& text, H h = H::Left) { Text(l, t, r, b, text, 10, h, V::Center); }
    // A value centred in its cell, clear of the rules on both sides.
    void Centred(int l, int t, int r, int b, const QString& text, int size = 10)
    {
        Text(l + kCentredInset, t, r - kCentredInset, b, text, size, H::Center, V::Center);
    }
    void Label(int l, int t, int r, int b, const QString& text, int size = 9, H h = H::Center, int inset = 0)
    {
        PrintLabelCell(p, l, t, r, b, text, size, h, inset);
    }
    void Value(int l, int t, int r, int b, const QString& text) { Fit(l + 10, t, r - 10, b, text); }
    void Rules(const QVector<int>& xs, int top, int bottom) { PrintRules(p, xs, top, bottom); }
    int PageCheck(int y)
    {
        // A y of exactly 2700 stays on the page; 2701 opens a new one and the next section starts
        // from 180.
        if (y > 2700) {
            p.NewPage();
            return 180;
        }
        return y;
    }
    // A table row whose cells would reach below the line that closes the page
    // starts on a new page, under a line across at firstLine; left where it
    // is, it would hang across that line or off the paper.
    int RowOnPage(int y, int minHeight, int firstLine)
    {
        // A row that ends exactly on the closing line still fits. Callers work out the full row
        // height first and draw every cell at the returned y, since the row may have moved to
        // another page.
        if (y + minHeight <= PageBottomFor(y))
            return y;
        p.NewPage();
        p.Line(170, firstLine, 1930, firstLine);
        return firstLine;
    }

    void Header()
    {
        p.FrameRect(170, 250, 1930, 465);
        for (int t : {336, 379, 422})
            p.Line(170, t, 1930, t);
        const int r1 = 250, r3 = 336, r4 = 379, r5 = 422;
        // Each header row is 43 high. The rows drawn here start at 336, 379 and 422, and the last
        // ends at 465, the bottom of the frame.
        auto bottom = [](int t) { return t + 43; };
        QString birth, age;
        if (!IsEmptyDate(pt.birth)) {
            birth = QStringLiteral("(%1) %2").arg(EraYearText(pt.birth), ymd(pt.birth));
            // The age is that on the day of discharge, or on the day of admission while no
            // discharge date is set. Without a birth date both the birth text and the age stay
            // blank.
            const QDate at = IsEmptyDate(h.tdte) ? h.ndte : h.tdte;
            age = QString::number(CalcAge(at, pt.birth)) + QStringLiteral(" 歳");
        }
        PrintPatientRows(p, r1, v.id, pt, birth, age);
        // Row 3
        Label(170, r3, 300, bottom(r3), QStringLiteral("入院日"));
        Value(300, r3, 570, bottom(r3), ymd(h.ndte));
        Label(570, r3, 700, bottom(r3), QStringLiteral("退院日"));
        if (!IsEmptyDate(h.tdte))
            Value(700, r3, 950, bottom(r3), ymd(h.tdte));
        Label(950, r3, 1080, bottom(r3), QStringLiteral("入院種別"));
        // Only 0 and 1 have a wording; any other value leaves the cell blank.
        Value(1080, r3, 1420, bottom(r3),
            h.nsyu == 0       ? QStringLiteral("定例")
                : h.nsyu == 1 ? QStringLiteral("予定外")
                              : QString());
        Label(1420, r3, 1600, bottom(r3), QStringLiteral("今回含め"));
        // A count of 0 prints nothing; 3 prints as 3回目入院.
        Value(1600, r3, 1930, bottom(r3), h.nyucnt == 0 ? QString() : QString::number(h.nyucnt) + QStringLiteral("回目入院"));
        Rules({300, 570, 700, 950, 1080, 1420, 1600}, r3, bottom(r3));
        // Row 4
        Label(170, r4, 300, bottom(r4), QStringLiteral("診療科"));
        Value(300, r4, 570, bottom(r4), d.names.department);
        Label(570, r4, 700, bottom(r4), QStringLiteral("担当医"));
        QStringList tandr;
        // Relies on the doctor indexes: those in charge must stand together, directly before
        // WritingDoctor. Blank names are skipped so that the joined text has no stray slashes.
        for (int i = FirstDoctorInCharge; i < WritingDoctor; ++i)
            if (!Name(d.names.doctors[i]).isEmpty())
                tandr << Name(d.names.doctors[i]);
        Fit(710, r4, 1410, bottom(r4), tandr.join(QLatin1Char('/')));
        Label(1420, r4, 1550, bottom(r4), QStringLiteral("主治医"));
        Value(1550, r4, 1930, bottom(r4), Name(d.names.doctors[AttendingDoctor]));
        Rules({300, 570, 700, 1420, 1550}, r4, bottom(r4));
        // Row 5
        Label(170, r5, 300, bottom(r5), QStringLiteral("version"));
        // The version date is printed only once the K mark is set; before that the version number
        // is followed by 完成確認前.
        const QString ver = v.Mark(MarkKind::K).flag == 1 ? QStringLiteral("%1版(%2)").arg(v.verno).arg(ymd(v.verdte.date()))
                                                          : QStringLiteral("%1版(完成確認前)").arg(v.verno);
        Value(300, r5, 570, bottom(r5), ver);
        Label(570, r5, 700, bottom(r5), QStringLiteral("記載者"));
        Fit(710, r5, 1000, bottom(r5), Name(d.names.doctors[WritingDoctor]));
        Label(1160, r5, 1290, bottom(r5), QStringLiteral("承認"));
        Centred(1290, r5, 1420, bottom(r5), v.Mark(MarkKind::S).flag == 1 ? QStringLiteral("済") : QStringLiteral("未"));
        Label(1420, r5, 1550, bottom(r5), QStringLiteral("承認者"));
        // The approver's name depends on the S flag, not on whether a name is present, so it
        // cannot appear beside 未.
        if (v.Mark(MarkKind::S).flag == 1)
            Value(1550, r5, 1930, bottom(r5), Name(d.names.markUsers[static_cast<size_t>(MarkKind::S)]));
        Rules({300, 570, 700, 1160, 1290, 1420, 1550}, r5, bottom(r5));
        p.FrameRect(170, 250, 1930, 465);
    }

    int Allergies(int y0)
    {
        int y = y0 + 20;
        // The first entry decides the form: with HKBN 0 a single line saying なし and its
        // registration date is printed, and later entries are not looked at. The list must not be
        // empty here, which Run checks before calling.
        if (d.aryAlle.first().HKBN == 0) {
            const TrecAlle& a = d.aryAlle.first();
            Label(170, y, 560, y + 43, QStringLiteral("アレルギー・不適応反応"), 10, H::Center, 10);
            Label(700, y, 870, y + 43, QStringLiteral("登録日"), 10);
            p.FrameRect(170, y, 1050, y + 43);
            Rules({560, 700, 870}, y, y + 43);
            Centred(560, y, 700, y + 43, QStringLiteral("なし"));
            Centred(870, y, 1050, y + 43, ymd(a.ADDDTE), 9);
            return y + 43;
        }
        bool first = true;
        // Entries of kind 1 and kind 2 get a table each, in that order, keeping the list's order
        // within a table. A kind without entries gets no heading.
        for (int kind : {1, 2}) {
            QVector<TrecAlle> rows;
            for (const TrecAlle& a : d.aryAlle)
                if (a.HKBN == kind)
                    rows << a;
            if (rows.isEmpty())
                continue;
            // Only the second table needs this test, because the first starts at a y that Run has
            // already placed. It keeps the heading and column titles from starting too near the
            // bottom.
            if (!first && y > 2750) {
                p.NewPage();
                y = 200;
            }
            first = false;
            Label(170, y, 560, y + 43, QStringLiteral("アレルギー・不適応反応"), 10, H::Center, 10);
            p.FrameRect(170, y, 700, y + 43);
            Centred(560, y, 700, y + 43, kind == 1 ? QStringLiteral("あり") : QStringLiteral("不詳"));
            y += 43;
            p.SetBrushColor(kSilver);
            p.Rectangle(170, y, 1930, y + 43);
            Rules({435, 700, 880, 1060, 1560}, y, y + 43);
            const QVector<std::pair<int, QString>> titles
                = {{180, QStringLiteral("食品・薬物等")}, {445, QStringLiteral("反応")}, {710, QStringLiteral("発生時期")},
                    {890, QStringLiteral("登録日")}, {1070, QStringLiteral("確認法")}, {1570, QStringLiteral("コメント")}};
            const int ends[] = {435, 700, 880, 1060, 1560, 1930};
            for (int i = 0; i < titles.size(); ++i)
                Text(titles[i].first, y, ends[i], y + 43, titles[i].second, 10, H::Left, V::Center);
            y += 43;
            for (const TrecAlle& a : rows) {
                // Each within its own column: a long allergen or reaction
                // wraps at 6 points and the row grows to hold it.
                const FittedText what = FitText(a.ALLEHIN, 255);
                const FittedText reaction = FitText(a.HANNOU, 255);
                // The taller of the two texts sets the row height, with 2 units to spare and never
                // less than 43: texts of 63 and 42 give a row of 65.
                const int height = std::max(43, std::max(what.Height(), reaction.Height()) + 2);
                y = RowOnPage(y, height, 200);
                DrawFitted(p, 180, y, 435, y + height, what, H::Left);
                DrawFitted(p, 445, y, 700, y + height, reaction, H::Left);
                Centred(700, y, 880, y + 43, PrintOnsetText(a.HJIKI));
                Centred(880, y, 1060, y + 43, ymd(a.ADDDTE));
                CheckBox(1080, y, a.KAFAMY == 1);
                Text(1105, y, 1320, y + 43, QStringLiteral("本人・家族申告"), 8, H::Left, V::Center);
                CheckBox(1320, y, a.KAHOSP == 1);
                Text(1345, y, 1560, y + 43, kind == 1 ? QStringLiteral("医療従事者申告") : QStringLiteral("医療従事者確認"), 8,
                    H::Left, V::Center);
                // Comes last in the row: y is replaced by the start of the next row, so the other
                // cells have to be drawn before it.
                y = ContinuingRow(
                    p, y, height, {{PrintTextLines(a.COMM), 1565, 1925}}, {170, 435, 700, 880, 1060, 1560, 1930}, 200, 9);
            }
        }
        return y;
    }

    void CheckBox(int x, int y, bool on)
    {
        // The box runs from 11 to 32 within a row of 43, leaving 11 above and below. The black
        // brush stays set afterwards, so the next filled rectangle must choose its own colour, as
        // the table headings do with kSilver.
        if (on) {
            p.SetBrushColor(Qt::black);
            p.Rectangle(x, y + 11, x + 20, y + 32);
        } else {
            p.FrameRect(x, y + 11, x + 20, y + 32);
        }
    }

    int Devices(int y0)
    {
        int y = y0 + 20;
        Label(170, y, 435, y + 43, QStringLiteral("デバイス情報"), 10);
        y += 43;
        p.SetBrushColor(kSilver);
        p.Rectangle(170, y, 1930, y + 43);
        Rules({435, 610}, y, y + 43);
        Text(180, y, 435, y + 43, QStringLiteral("デバイス"), 10, H::Left, V::Center);
        Text(445, y, 610, y + 43, QStringLiteral("装着日"), 10, H::Left, V::Center);
        Text(620, y, 1930, y + 43, QStringLiteral("コメント"), 10, H::Left, V::Center);
        y += 43;
        for (const TrecDevi& dv : d.aryDevi) {
            const FittedText device = FitText(dv.DEVICE, 255);
            // The widths given to FitText match the cells drawn below: 1930 - 620 = 1310 here and
            // 435 - 180 = 255 for the device. Moving a column means changing both places.
            const FittedText comment = FitText(dv.COMM, 1310);
            const int height = std::max(43, std::max(device.Height(), comment.Height()) + 2);
            y = RowOnPage(y, height, 200);
            DrawFitted(p, 180, y, 435, y + height, device, H::Left);
            Fit(445, y, 610, y + 43, ymd(dv.ADDDTE));
            DrawFitted(p, 620, y, 1930, y + height, comment, H::Left);
            // No running texts are passed, because device and comment are already drawn whole
            // inside the row's height.
            y = ContinuingRow(p, y, height, {}, {170, 435, 610, 1930}, 200, 10);
            // Tested after every row, the last one included. The section can therefore return 200
            // on a page just opened, which PageCheck leaves alone.
            if (y > 2750) {
                p.NewPage();
                p.Line(170, 200, 1930, 200);
                y = 200;
            }
        }
        return y;
    }

    int Diagnoses(int y0)
    {
        int y = y0 + 20;
        p.SetBrushColor(kSilver);
        p.Rectangle(170, y, 1930, y + 43);
        Rules({272, 710, 830, 1010, 1180, 1300}, y, y + 43);
        Text(190, y, 272, y + 43, QStringLiteral("＃"), 10, H::Left, V::Center);
        Text(282, y, 710, y + 43, QStringLiteral("病名"), 10, H::Left, V::Center);
        Text(710, y, 830, y + 43, QStringLiteral("ICD-10"), 10, H::Center, V::Center);
        Text(830, y, 1010, y + 43, QStringLiteral("発生時期"), 10, H::Center, V::Center);
        Text(1020, y, 1180, y + 43, QStringLiteral("登録日"), 10, H::Left, V::Center);
        Text(1180, y, 1300, y + 43, QStringLiteral("転帰"), 10, H::Center, V::Center);
        Text(1310, y, 1930, y + 43, QStringLiteral("コメント"), 10, H::Left, V::Center);
        y += 43;
        static const QString tenki[]
            = {QString(), QStringLiteral("軽快"), QStringLiteral("不変"), QStringLiteral("悪化"), QStringLiteral("死亡")};
        for (const TrecByo& b : d.aryByo) {
            // The suffix for a suspected diagnosis is joined on before fitting, so it counts
            // towards the width and wraps with the name.
            const QString name = b.BYONM + (b.DISTKBN == 1 ? QStringLiteral("疑い") : QString());
            // Too long even at 6 points: wrapped inside its cell in rows of 21,
            // printed once; the row grows so no part of the name is lost.
            const FittedText fitted = FitText(name, 433);
            // A name that fits on one line keeps the standard 43. A wrapped one of height 63 makes
            // the row 66, leaving room for the 1 unit offset at which it is drawn.
            const int minHeight = fitted.Wrapped() ? std::max(43, fitted.Height() + 3) : 43;
            y = RowOnPage(y, minHeight, 200);
            // Marks of the three narrow columns, wrapped one above the other
            // where two characters are too wide.
            Text(172, y, 202, y + 43, b.SNO > 0 ? QString::number(b.SNO) : QString(), 10, H::Center, V::Center);
            Text(206, y, 236, y + 43, b.SNO1, 10, H::Center, V::Center);
            Text(240, y, 270, y + 43, b.SNO2, 10, H::Center, V::Center);
            if (fitted.Wrapped())
                DrawFitted(p, 275, y + 1, 708, y + minHeight, fitted, H::Left, V::Top);
            else
                DrawFitted(p, 277, y, 710, y + 43, fitted, H::Left);
            Centred(710, y, 830, y + 43, b.ICD102013);
            Centred(830, y, 1010, y + 43, PrintOnsetText(b.HJIKI));
            Centred(1010, y, 1180, y + 43, ymd(b.ADDDTE));
            // The range test guards the array index, since tenki has entries 0 to 4 only. Values
            // outside 1 to 4 print as blank.
            Centred(1180, y, 1300, y + 43, b.TENKI >= 1 && b.TENKI <= 4 ? tenki[b.TENKI] : QString());
            y = ContinuingRow(p, y, minHeight, {{PrintTextLines(b.BIKO), 1305, 1925}},
                {170, 204, 238, 272, 710, 830, 1010, 1180, 1300, 1930}, 200, 9);
        }
        return y;
    }

    int ChiefComplaint(int y)
    {
        // Needs no page test of its own: PageCheck hands on at most 2700, so the row ends at 2763
        // at the latest.
        p.FrameRect(170, y + 20, 1930, y + 63);
        Label(170, y + 20, 470, y + 63, QStringLiteral("主訴または入院理由"), 10, H::Left, 10);
        p.Line(470, y + 20, 470, y + 63);
        Fit(480, y + 20, 1930, y + 63, h.nyuriyu);
        return y + 63;
    }

    int TextBlock(int y, const QString& title, const QString& text, bool last)
    {
        Label(170, y + 20, 1930, y + 63, title, 10, H::Left, 10);
        int t = y + 63;
        QStringList lines;
        // A blank text still prints one line holding a space, so the block keeps its frame under
        // the title.
        if (text.trimmed().isEmpty()) {
            lines << QStringLiteral(" ");
        } else {
            QString s = text;
            // Stored line breaks are CR LF; reducing them to LF first keeps a CR from staying at
            // the end of each split line.
            s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            lines = s.split(QLatin1Char('\n'));
        }
        p.SetFontSize(10);
        const int full = RowFullHeight(p.FontName(), 10);
        // PrintLines takes the lines it has printed out of the list and returns where it stopped.
        // Whatever is left in the list drives the loop below.
        int lastY = p.PrintLines(lines, 180, t + 5, 1925, LastRowStart(t, full), 32);
        while (!lines.isEmpty()) {
            // Closes the box on the full page with its side and bottom rules before leaving it,
            // then opens it again at 180. The rules have to be drawn before NewPage, while this
            // page is still the current one.
            const int pb = PageBottomFor(t, full);
            p.Line(170, t, 170, pb);
            p.Line(1930, t, 1930, pb);
            p.Line(170, pb, 1930, pb);
            p.NewPage();
            p.Line(170, 180, 1930, 180);
            t = 180;
            p.SetFontSize(10);
            lastY = p.PrintLines(lines, 180, t + 5, 1925, LastRowStart(t, full), 32);
        }
        // The box ends below the last printed row but is at least 43 high. t is the top of the box
        // on the current page, so after a page change only the part on this page is framed.
        const int b = std::max(BelowRows(lastY, full), t + 43);
        p.Line(170, t, 170, b);
        p.Line(1930, t, 1930, b);
        p.Line(170, b, 1930, b);
        // Makes the same test as PageCheck, which is why Run does not wrap the text blocks in it.
        if (!last && b > 2700) {
            p.NewPage();
            return 180;
        }
        return b;
    }

    int Operations(int y0)
    {
        int y = y0 + 20;
        Label(170, y, 350, y + 52, QStringLiteral("手術・手技"), 10);
        y += 52;
        p.SetBrushColor(kSilver);
        p.Rectangle(170, y, 1930, y + 52);
        Rules({350, 860, 950, 1320}, y, y + 52);
        Text(180, y, 350, y + 52, QStringLiteral("実施日"), 10, H::Center, V::Center);
        Text(360, y, 850, y + 52, QStringLiteral("内容"), 10, H::Left, V::Center);
        Text(860, y, 950, y + 52, QStringLiteral("CODE"), 9, H::Center, V::Center);
        Text(960, y, 1320, y + 52, QStringLiteral("術者/助手"), 10, H::Left, V::Center);
        Text(1330, y, 1930, y + 52, QStringLiteral("コメント"), 10, H::Left, V::Center);
        y += 52;
        for (const TrecOpe& o : d.aryOpe) {
            const FittedText code = FitText(o.KCODE, 90 - 2 * kCentredInset);
            // 365 is the width from 955 to the rule at 1320, where the staff text is drawn.
            const FittedText staff = FitText(OperatingStaffText(o), 365);
            // Rows here are at least 52 high, against 43 in the other tables, with 6 units to
            // spare: a staff text of 63 gives 69.
            const int height = std::max(52, std::max(code.Height(), staff.Height()) + 6);
            y = RowOnPage(y, height, 200);
            Centred(170, y, 350, y + 52, ymd(o.OPEDTE));
            DrawFitted(p, 860 + kCentredInset, y, 950 - kCentredInset, y + height, code, H::Center);
            DrawFitted(p, 955, y, 1320, y + height, staff, H::Left);
            // The name starts clear of the rule at 350 rather than on it.
            y = ContinuingRow(p, y, height, {{PrintTextLines(o.COMM), 1325, 1925}, {PrintTextLines(o.OPENM), 355, 855}},
                {170, 350, 860, 950, 1320, 1930}, 200, 9);
        }
        return y;
    }

    void Foot(int y)
    {
        // The facility lines sit at 2800 when the text ends at 2699 or higher up the page;
        // otherwise they follow it by 5 units, so an end at 2850 puts them at 2855.
        const int top = y > 2699 ? y + 5 : 2800;
        Text(170, top, 1930, top + 36, d.facility.name, 10, H::Left, V::Center);
        const HospitalValues& f = d.facility;
        // The postal mark is added only when there is a post code; telephone and fax are likewise
        // left out with their labels when empty.
        QString line = f.postCode.isEmpty() ? f.address : QStringLiteral("〒") + f.postCode + QLatin1Char(' ') + f.address;
        if (!f.tel.isEmpty())
            line += QStringLiteral("  TEL:") + f.tel;
        if (!f.fax.isEmpty())
            line += QStringLiteral("  FAX:") + f.fax;
        Text(170, top + 36, 1930, top + 72, line, 9, H::Left, V::Center);
    }

    // Names are printed without the blanks around them.
    static QString Name(const QString& stored) { return stored.trimmed(); }

    TplPrev& p;
    const SummaryDocument& d;
    const SummaryVersion& v;
    const SummaryHeader& h;
    const SummaryPatient& pt;
};

} // namespace

// Draws from the values passed in, without reading the database itself. Run both begins and ends
// the document, so a caller must not have one open on this preview.
void ComposeSummary(TplPrev& prev, const SummaryDocument& d, const QDateTime& printedAt, bool withFacility, bool withTime)
{
    Composer(prev, d).Run(printedAt, withFacility, withTime);
}

// Returns true once the job has been shown, and false when the version does not exist or the
// database fails; the user has then already seen a message.
bool PrintSummary(int kno, int verno, bool withFacility, bool withTime, TplPrev* target)
{
    PrintJob job(target);
    TplPrev& prev = job.Document();
    // Qt stacks override cursors, so each way out below restores exactly once, and does so before
    // a message or the preview appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const QDateTime now = GetServerTime();
        const std::optional<SummaryDocument> doc = SummaryDocumentReader::Read(kno, verno);
        if (!doc) {
            QApplication::restoreOverrideCursor();
            Msg::Warning(QStringLiteral("この患者IDは存在しません。"));
            return false;
        }
        ComposeSummary(prev, *doc, now, withFacility, withTime);
        // Recorded after composing and before showing: if a DbError is thrown here, the catch
        // below ends the call and the printout is not shown.
        AccessLog::Record(AccessLog::Kind::Print, doc->version.id, kno, verno, QStringLiteral("退院サマリ印刷"));
    } catch (const DbError& e) {
        // A failed read happens before BeginDoc, when there is no document to end. Only a failure
        // during composing leaves one open.
        if (prev.IsComposing())
            prev.EndDoc();
        QApplication::restoreOverrideCursor();
        Msg::Error(e.displayText());
        return false;
    }
    QApplication::restoreOverrideCursor();
    job.Show(QApplication::activeWindow());
    return true;
}
