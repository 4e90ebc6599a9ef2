#pragma once
#include "KoruQuery.h"

#include <QString>
#include <optional>

// The fixed text of section headings that 入院までの経過 can start from.
QString StandardTemplate();

// One personal template; texts as stored (line breaks as CR LF).
struct PersonalTemplate {
    int mtno = 0;
    QString title;
    QString content;
    bool operator==(const PersonalTemplate&) const = default;
};

inline constexpr int kTemplateTitleSize = 50;
inline constexpr int kTemplateContentSize = 500;

enum class TemplateField { None, Title, Content };
struct TemplateRefusal {
    QString message; // empty: accepted
    TemplateField focus = TemplateField::None;
    bool accepted() const { return message.isEmpty(); }
};

// The checks of a template save, in their order, on the texts as typed. The
// content's length counts what its column would hold: leading white space
// dropped, line breaks as CR LF.
TemplateRefusal CheckTemplateInput(const PersonalTemplate& t);

// Statements on M_MYTEMPLE. Every one reads or writes only the rows of the
// logged-in user, so no user ever reaches another's templates. Titles and
// contents are stored without leading white space and line breaks. Each
// throws DbError.
namespace PersonalTemplateStore {
// MTNO, MTTITLE and MTNAIYO, ordered by MTNO.
TRowSet List();
std::optional<PersonalTemplate> Read(int mtno);
// Stores a new template under the user's next number and returns it; throws
// TransactionBusy while another transaction is open on the connection.
int Insert(const PersonalTemplate& t);
// False when the template is no longer there.
bool Update(const PersonalTemplate& t);
bool Delete(int mtno);
}
