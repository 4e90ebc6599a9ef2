#include "FrmFstMainU.h"
#include "KoruApplication.h"
#include "MsgU.h"
#include "UntDM.h"

#include <QFont>

int main(int argc, char* argv[])
{
    KoruApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KoruSetup"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    Msg::SetTitle(QStringLiteral("退院サマリ作成支援システム"));

    // The window first, then the data module with the connection; no single
    // instance rule: the tool runs alone by nature of its work.
    TFrmFstMain window;
    TdmMAIN dm;
    dmMAIN = &dm;
    window.show();
    const int rc = app.exec();
    dmMAIN = nullptr;
    return rc;
}
