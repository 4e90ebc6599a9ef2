/*
 * Lets the user export one discharge summary as a FHIR JSON file. Open reads the document and
 * settles whether it may be exported before a window exists; Load then keeps its key and patient
 * ID and fills the labels. The output button checks the payer, builds the JSON, asks about
 * diagnoses left out, asks for a path, writes the file and logs the access, in that order. A step
 * that fails or is declined returns with the dialog still open, so the user can correct the input
 * and try again. The export is asked for by the key that Load stored, so Load has to run before
 * the button is used.
 */
#include "FrmOutFhirU.h"
#include "AccessLog.h"
#include "CommonU.h"
#include "DbError.h"
#include "HospitalMaster.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "SummaryRules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString kTitle = QStringLiteral("退院時サマリー (FHIR) 出力");
}

TFrmOutFhir::TFrmOutFhir(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmOutFhir"));
    setWindowTitle(kTitle);
    resize(560, 380);
    BuildUi();
}

void TFrmOutFhir::BuildUi()
{
    Body()->addWidget(CaptionLabel(kTitle, this));
    Body()->addWidget(new QLabel(QStringLiteral("患者の保険情報（保険者番号・記号・番号・枝番）または公費負担者番号を入力し、"
                                                "出力ボタンをクリックしてください。"),
        this));
    lblSKEY = ValueLabel(this, "lblSKEY", 120);
    lblID = ValueLabel(this, "lblID", 120);
    lblKNJNM = ValueLabel(this, "lblKNJNM", 200);
    lblKANM = ValueLabel(this, "lblKANM", 120);
    lblStay = ValueLabel(this, "lblStay", 200);

    rbInsurance = new QRadioButton(QStringLiteral("保険"), this);
    rbInsurance->setObjectName(QStringLiteral("rbInsurance"));
    // Set before the toggled signal is connected further down, so this call alone does not enable
    // or disable the payer fields; the PayerKindChanged call at the end does.
    rbInsurance->setChecked(true);
    rbPublic = new QRadioButton(QStringLiteral("公費"), this);
    rbPublic->setObjectName(QStringLiteral("rbPublic"));
    // Numbers are typed half-width; the symbol and number may hold kana.
    const auto numberEdit = [this](const char* name, int length, const QString& hint) {
        QLineEdit* e = TextEdit(this, name, length, hint);
        // Keeps the input method from composing full-width digits here. Pasted text is not
        // filtered; the payer is judged when the output button is pressed.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        return e;
    };
    edtInsurer = numberEdit("edtInsurer", 8, QStringLiteral("保険者番号（半角数字8桁）を入力してください。"));
    edtSymbol = TextEdit(this, "edtSymbol", 20, QStringLiteral("被保険者証の記号を入力してください。"));
    edtNumber = TextEdit(this, "edtNumber", 20, QStringLiteral("被保険者証の番号を入力してください。"));
    edtBranch = numberEdit("edtBranch", 2, QStringLiteral("枝番（半角数字2桁）を入力してください。ない場合は空欄です。"));
    edtPublicPayer = numberEdit("edtPublicPayer", 8, QStringLiteral("公費負担者番号（半角数字8桁）を入力してください。"));

    auto* form = new QGridLayout;
    // Shared by the row helper and the two radio button lines, which each advance it. The five
    // labels take rows 0 to 4, so rbInsurance lands in row 5, its fields in 6 to 9, rbPublic in 10
    // and its field in 11.
    int r = 0;
    const auto row = [&](const QString& caption, QWidget* w) {
        auto* l = CaptionLabel(caption, this);
        l->setMinimumWidth(110);
        form->addWidget(l, r, 0);
        form->addWidget(w, r, 1);
        ++r;
    };
    row(QStringLiteral("№－Ver"), lblSKEY);
    row(QStringLiteral("患者ID"), lblID);
    row(QStringLiteral("氏名"), lblKNJNM);
    row(QStringLiteral("診療科"), lblKANM);
    row(QStringLiteral("入院期間"), lblStay);
    form->addWidget(rbInsurance, r++, 0);
    row(QStringLiteral("保険者番号"), edtInsurer);
    row(QStringLiteral("記号"), edtSymbol);
    row(QStringLiteral("番号"), edtNumber);
    row(QStringLiteral("枝番"), edtBranch);
    form->addWidget(rbPublic, r++, 0);
    row(QStringLiteral("公費負担者番号"), edtPublicPayer);
    form->setColumnStretch(1, 1);
    Body()->addLayout(form);
    Body()->addStretch(1);

    bbtnOut = CommandButton(this, "bbtnOut", QStringLiteral("　出　力"), QStringLiteral("FHIR形式のファイルを出力します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnOut);
    buttons->addWidget(bbtnClose);
    Body()->addLayout(buttons);

    // One connection is enough: radio buttons with the same parent exclude each other, so choosing
    // rbPublic unchecks rbInsurance and fires its toggled signal.
    connect(rbInsurance, &QRadioButton::toggled, this, &TFrmOutFhir::PayerKindChanged);
    connect(bbtnOut, &QPushButton::clicked, this, &TFrmOutFhir::bbtnOutClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
    PayerKindChanged();
}

void TFrmOutFhir::PayerKindChanged()
{
    const bool insurance = rbInsurance->isChecked();
    // Enabling comes before the focus call below, because a disabled widget cannot take the focus.
    // Disabled fields keep their text, so switching back brings it up again.
    for (QLineEdit* e : {edtInsurer, edtSymbol, edtNumber, edtBranch})
        e->setEnabled(insurance);
    edtPublicPayer->setEnabled(!insurance);
    (insurance ? edtInsurer : edtPublicPayer)->setFocus();
}

void TFrmOutFhir::Open(QWidget* parent, int kno, int verno)
{
    std::optional<SummaryDocument> d;
    QString refusal;
    try {
        d = SummaryDocumentReader::Read(kno, verno);
        // The missing document is handled first, so *d is evaluated only when there is one.
        refusal = !d ? QStringLiteral("退院サマリーが見つかりません。")
                     : FhirSummary::DocumentRefusal(*d, InstitutionCode::Read().trimmed());
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return;
    }
    // An empty refusal also means that d holds a document, which the dereference for Load relies
    // on.
    if (!refusal.isEmpty()) {
        Msg::Warning(refusal);
        return;
    }
    TFrmOutFhir w(parent);
    w.Load(*d);
    w.exec();
}

void TFrmOutFhir::Load(const SummaryDocument& d)
{
    // The click handler passes these numbers to the export, the file name and the access log; they
    // stay 0 until this runs.
    m_kno = d.version.kno;
    m_verno = d.version.verno;
    m_id = d.version.id;
    lblSKEY->setText(QStringLiteral("%1－%2").arg(d.version.kno).arg(d.version.verno));
    lblID->setText(QString::number(d.version.id));
    lblKNJNM->setText(d.patient.name);
    lblKANM->setText(d.names.department);
    lblStay->setText(::DateText(d.version.header.ndte) + QStringLiteral(" ～ ") + ::DateText(d.version.header.tdte));
}

FhirPayer TFrmOutFhir::Payer() const
{
    // Reads only the fields of the checked kind, so text left behind in the disabled ones cannot
    // reach the export.
    if (rbPublic->isChecked())
        return FhirSummary::PublicPayer(edtPublicPayer->text());
    return FhirSummary::Insurance(edtInsurer->text(), edtSymbol->text(), edtNumber->text(), edtBranch->text());
}

void TFrmOutFhir::bbtnOutClick()
{
    const FhirPayer payer = Payer();
    // Starts as None, so a refusal that names no part falls to the default branch below and puts
    // the focus on edtNumber.
    FhirSummary::PayerPart part = FhirSummary::PayerPart::None;
    if (const QString refusal = FhirSummary::PayerRefusal(payer, &part); !refusal.isEmpty()) {
        Msg::Warning(refusal);
        switch (part) {
        case FhirSummary::PayerPart::Insurer:
            edtInsurer->setFocus();
            break;
        case FhirSummary::PayerPart::Symbol:
            edtSymbol->setFocus();
            break;
        case FhirSummary::PayerPart::Branch:
            edtBranch->setFocus();
            break;
        case FhirSummary::PayerPart::PublicPayer:
            edtPublicPayer->setFocus();
            break;
        default:
            edtNumber->setFocus();
            break;
        }
        return;
    }
    FhirSummary::Outcome out;
    try {
        // Reports in two ways: a database failure is thrown, while a document that cannot be
        // exported comes back as text in out.refusal.
        out = FhirSummary::Export(m_kno, m_verno, payer);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return;
    }
    if (!out.refusal.isEmpty()) {
        Msg::Warning(out.refusal);
        return;
    }
    // Nothing the summary lists may go missing unnoticed: the user decides,
    // before any file is written, whether a document without it is sent.
    if (!out.omissions.isEmpty()
        && !Msg::Question(QStringLiteral("次の退院時診断は出力されません。\r\n") + out.omissions.join(QStringLiteral("\r\n"))
                + QStringLiteral("\r\nこのまま出力しますか？"),
            Msg::Harmless::No))
        return;
    const QString path = FileDlg::SaveFileName(
        this, kTitle, FhirSummary::FileName(m_kno, m_verno), QStringLiteral("退院時サマリー FHIR (*.json)"));
    // No path ends the export quietly, with nothing written and nothing logged.
    if (path.isEmpty())
        return;
    QString error;
    if (!FhirSummary::WriteFile(path, out.json, &error)) {
        Msg::Warning(QStringLiteral("ファイルを出力できませんでした。\r\n") + error);
        return;
    }
    // Logged only once the file has been written, so refused, cancelled and failed attempts leave
    // no export record from here.
    AccessLog::Record(AccessLog::Kind::Export, m_id, m_kno, m_verno, QStringLiteral("退院時サマリー (FHIR) 出力"));
    Msg::Information(QStringLiteral("出力しました。"));
    accept();
}
