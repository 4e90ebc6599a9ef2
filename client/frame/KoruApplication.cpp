#include "KoruApplication.h"
#include "DbError.h"
#include "MsgU.h"
#include "PrintFonts.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace {
// The exception's own class, readable ("std::runtime_error"): the compiler
// keeps it in mangled form.
QString ClassNameOf(const std::exception& e)
{
    const char* raw = typeid(e).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
    if (status == 0 && name)
        return QString::fromLatin1(name.get());
#endif
    return QString::fromLatin1(raw);
}

// As every error display shows an error: class name, a line break, message.
QString DisplayText(const std::exception& e) { return ClassNameOf(e) + QStringLiteral("\r\n") + QString::fromUtf8(e.what()); }
}

KoruApplication::KoruApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    UseJapanese();
    // The windows and printouts name the fonts of the Japanese Windows
    // desktop ("ＭＳ Ｐゴシック" above all); the IPA fonts stand in for them
    // before the first window is made. Left to fontconfig, the name falls
    // back to a Latin font whose wider letters cut the captions.
    koru::print::RegisterPrintFonts();
}

void KoruApplication::UseJapanese()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* qt = new QTranslator(this);
    if (!qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Qt's Japanese translation (qtbase_ja.qm) is not installed; standard buttons stay in English.");
        delete qt;
        return;
    }
    installTranslator(qt);
}

bool KoruApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        Msg::DbFailure(e);
    } catch (const std::exception& e) {
        Msg::Error(DisplayText(e));
    }
    // The event was dealt with: its error has been shown.
    return true;
}
