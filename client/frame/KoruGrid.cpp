/*
 * Shows a row set as a read-only table whose rows can be sorted by their titles, coloured by rules
 * and fitted to the window's width. TRowSetModel holds the rows and columns and turns values into
 * text, GridDelegate paints the cells with colours it asks of the grid, and TKoruGrid ties both to
 * selection, sorting and column widths. Rows usually arrive through Load or ShowRows, which empty
 * the list first and leave it empty if the database read fails. Widths depend on the captions and
 * on the rows in sight, so they are worked out again when columns, rows or the grid's size change.
 */
#include "KoruGrid.h"
#include "DbError.h"
#include "KoruColours.h"
#include "MsgU.h"
#include "StoredText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>

TRowSetModel::TRowSetModel(QObject* parent) : QAbstractTableModel(parent) { }

// Columns name their fields, and values are looked up by that name, so columns and row set can be
// replaced independently of each other.
void TRowSetModel::SetColumns(const QVector<TGridColumn>& cols)
{
    beginResetModel();
    m_cols = cols;
    endResetModel();
}

void TRowSetModel::SetRowSet(TRowSet set)
{
    beginResetModel();
    m_set = std::move(set);
    endResetModel();
}

// Adds rows below those already held, without a reset, so the selection stays. The new rows are
// not sorted in.
void TRowSetModel::AppendRows(QVector<QVector<QVariant>> rows)
{
    // An empty batch must stop here: beginInsertRows needs a last row that is not before the
    // first.
    if (rows.isEmpty())
        return;
    // Both bounds are inclusive and taken before the append: with 100 rows held and 50 arriving
    // they are 100 and 149.
    beginInsertRows(QModelIndex(), m_set.rows.size(), m_set.rows.size() + rows.size() - 1);
    m_set.rows.append(std::move(rows));
    endInsertRows();
}

// Sorts the rows held here and does not read them again. A field the row set lacks leaves the
// order as it is.
void TRowSetModel::Sort(const QString& field, bool ascending)
{
    const int c = m_set.fieldIndex(field);
    if (c < 0)
        return;
    const auto before = [c, ascending](const auto& a, const auto& b) {
        const QVariant& x = a[c];
        const QVariant& y = b[c];
        // Empty values sort first, as a database would sort nulls low.
        if (x.isNull() != y.isNull())
            return ascending ? x.isNull() : y.isNull();
        // Values that cannot be compared give neither Less nor Greater, so neither is put before
        // the other.
        const auto order = QVariant::compare(x, y);
        return ascending ? order == QPartialOrdering::Less : order == QPartialOrdering::Greater;
    };
    // Rows that came in this order from the server stay as they are, and the
    // view keeps what it has drawn.
    if (std::is_sorted(m_set.rows.begin(), m_set.rows.end(), before))
        return;
    // The reset makes the view drop its current row; SortBy selects one again afterwards. The
    // stable sort keeps rows with equal values in their former order, so sorting by name and then
    // by date leaves the names in order within each date.
    beginResetModel();
    std::stable_sort(m_set.rows.begin(), m_set.rows.end(), before);
    endResetModel();
}

// A valid parent is a cell, and cells of a table have no children.
int TRowSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_set.rows.size(); }

int TRowSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_cols.size(); }

QString TRowSetModel::DisplayText(const QVariant& v, bool withTime)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        // Dates before 1900 show as empty, and so does an invalid date, whose year is 0. TDateEdit
        // does not accept such years either.
        if (t.date().year() < 1900)
            return QString();
        return t.toString(withTime ? QStringLiteral("yyyy/MM/dd hh:mm") : QStringLiteral("yyyy/MM/dd"));
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.year() < 1900 ? QString() : d.toString(QStringLiteral("yyyy/MM/dd"));
    }
    default:
        return v.toString();
    }
}

QVariant TRowSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_set.rows.size() || index.column() >= m_cols.size())
        return {};
    const TGridColumn& col = m_cols[index.column()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // A text of several lines (a template, a message) shows its first
        // line in its row, the whole text when the mouse rests on it.
        QString text = DisplayText(m_set.value(index.row(), col.field), col.withTime);
        // Line ends are made uniform before the search, so the tooltip breaks its lines evenly.
        // "A\r\nB" shows "A…" in the row and both lines in the tooltip.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        // A text of one line gives no tooltip, as the row already holds all of it.
        if (lineEnd < 0)
            return role == Qt::DisplayRole ? QVariant(text) : QVariant();
        return role == Qt::DisplayRole ? QVariant(text.left(lineEnd) + QStringLiteral("…")) : QVariant(text);
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(col.align | Qt::AlignVCenter);
    return {};
}

QVariant TRowSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= m_cols.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_cols[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

namespace {
// Draws rows in the common colour scheme of the lists.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TKoruGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) { }
    // Paints background and text itself instead of calling the base class, so the style's own
    // selection and focus marks do not appear. A grid with its own scheme takes its colours from
    // that alone; mark colours and the navy selection then play no part.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        // Fills in the cell's text and alignment from the model; the option passed in does not
        // carry them yet.
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        QColor bg = Qt::white, fg = Qt::black;
        if (m_grid->OwnScheme()) {
            // The background rule is not told whether the row is selected; only the text rule is,
            // so a selection shows through the text colour alone.
            bg = m_grid->OwnBackground(index.row()).value_or(QColor(Qt::white));
            fg = m_grid->OwnText(index.row(), selected).value_or(QColor(Qt::black));
        } else {
            if (selected) {
                bg = KoruColor::Navy();
                fg = Qt::white;
            }
            // A mark overrides the navy of a selection. darker(250) divides the brightness by 2.5,
            // so 200 becomes 80.
            if (auto mark = m_grid->MarkColour(index.row(), selected)) {
                // A selected marked row keeps its hue, dark enough for the
                // white text of a selection to read on it.
                bg = selected ? mark->darker(250) : *mark;
                fg = selected ? QColor(Qt::white) : QColor(Qt::black);
            }
        }
        p->fillRect(opt.rect, bg);
        p->setPen(fg);
        const QRect r = opt.rect.adjusted(3, 0, -3, 0);
        // ElideNone returns the text unshortened, so a text too long for its cell is cut at the
        // edge without an ellipsis.
        p->drawText(r, int(opt.displayAlignment), opt.fontMetrics.elidedText(opt.text, Qt::ElideNone, r.width()));
    }

private:
    TKoruGrid* m_grid;
};
}

TKoruGrid::TKoruGrid(QWidget* parent) : QTableView(parent), m_model(new TRowSetModel(this))
{
    setObjectName(QStringLiteral("dbgMei"));
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    // ColumnNeed divides by this height to estimate how many rows are in sight.
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TKoruGrid::TitleClick);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit rowDoubleClicked(i.row());
    });
}

void TKoruGrid::SetColumns(const QVector<TGridColumn>& cols)
{
    m_model->SetColumns(cols);
    for (int i = 0; i < cols.size(); ++i)
        setColumnWidth(i, ColumnWidth(i));
    // Comes after the loop because the flexible column gets what the other columns leave over.
    ApplyFit();
}

int TKoruGrid::ColumnWidth(int column) const
{
    // A caption or a value wider than its column's width is not cut: the
    // column takes their width (the screen's font may be larger than planned).
    const int planned = m_model->Columns()[column].width;
    // A planned width of zero or less is passed on untouched and does not grow with its content.
    // Otherwise a plan of 80 with a need of 95 gives 95, and a plan of 120 stays 120.
    return planned <= 0 ? planned : std::max(planned, ColumnNeed(column));
}

int TKoruGrid::ColumnNeed(int column) const
{
    // The rows the viewport has room for from the top one only: measuring
    // every row of a long list costs more than reading it. (The view's own
    // measure takes every row while its rows are not laid out yet, as just
    // after a new row set.)
    int need = horizontalHeader()->sectionSizeHint(column);
    // At least 1, as it is a divisor below.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // rowAt gives -1 when no row lies at the top, as in an empty list; counting then starts at row
    // 0.
    const int first = std::max(0, rowAt(0));
    // A viewport 400 high with rows of 20 measures rows 0 to 21 when scrolled to the top. With no
    // rows the last index is -1, the loop does not run and the caption alone decides.
    const int last = std::min(m_model->rowCount() - 1, first + viewport()->height() / rowHeight + 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The grid line takes one pixel of the column's width.
    const int grid = showGrid() ? 1 : 0;
    for (int r = first; r <= last; ++r) {
        const QModelIndex i = m_model->index(r, column);
        need = std::max(need, itemDelegateForIndex(i)->sizeHint(option, i).width() + grid);
    }
    return need;
}

// Replaces all rows, measures the columns again and selects the first row, so a list that is not
// empty has a current row. A remembered sort is not applied: the new rows stay in the order they
// came in.
void TKoruGrid::SetRowSet(TRowSet set)
{
    m_model->SetRowSet(std::move(set));
    for (int i = 0; i < m_model->Columns().size(); ++i)
        if (m_fit != Fit::Shares && i != m_flex)
            setColumnWidth(i, ColumnWidth(i));
    ApplyFit();
    if (m_model->rowCount() > 0)
        SelectRow(0);
}

// Runs work, which is expected to fill the grid, under the wait cursor. Returns false after a
// DbError, once it has been shown by showError or, without one, by the common message.
bool TKoruGrid::Load(const std::function<void()>& work, const ErrorDisplay& showError)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The old rows go first, so they are not taken for the result of the new read.
        SetRowSet(TRowSet());
        work();
        QApplication::restoreOverrideCursor();
        return true;
    } catch (const DbError& e) {
        // Override cursors are stacked, so each path restores once; here it happens before the
        // message, which would otherwise show the wait cursor.
        QApplication::restoreOverrideCursor();
        // Drops whatever work had already filled in before it failed.
        SetRowSet(TRowSet());
        if (showError)
            showError(e);
        else
            Msg::Error(e.displayText());
        return false;
    }
}

bool TKoruGrid::ShowRows(const std::function<TRowSet()>& read, const ErrorDisplay& showError)
{
    return Load([&] { SetRowSet(read()); }, showError);
}

// Gives -1 when no row is current.
int TKoruGrid::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : (m_model->rowCount() > 0 ? -1 : -1);
}

void TKoruGrid::SelectRow(int row)
{
    // Lets callers ask for row 0 without first checking that the list has rows.
    if (row < 0 || row >= m_model->rowCount())
        return;
    setCurrentIndex(m_model->index(row, 0));
    selectRow(row);
}

QVariant TKoruGrid::CurrentValue(const QString& field) const { return m_model->RowSet().value(CurrentRow(), field); }

// Selects the first row that matches. When none does, or the field is unknown, the current row
// stays.
bool TKoruGrid::Locate(const QString& field, const QVariant& value)
{
    const TRowSet& s = m_model->RowSet();
    const int c = s.fieldIndex(field);
    if (c < 0)
        return false;
    for (int r = 0; r < s.rows.size(); ++r) {
        // The comparison as text lets values of different types meet: a key stored as the number
        // 12 is found by the text "12".
        if (s.rows[r][c] == value || s.rows[r][c].toString() == value.toString()) {
            SelectRow(r);
            return true;
        }
    }
    return false;
}

// Forgets the last sort without moving any row; the next click on a title then sorts ascending.
void TKoruGrid::ResetSort()
{
    m_oldField.clear();
    m_sortAsc = true;
}

void TKoruGrid::TitleClick(int column)
{
    if (m_model->rowCount() == 0 || column < 0 || column >= m_model->Columns().size())
        return;
    const QString field = m_model->Columns()[column].field;
    // The first click on a title sorts ascending, a second on the same one descending, a third
    // ascending again; changing to another title starts ascending.
    SortBy(column, field != m_oldField || !m_sortAsc);
}

void TKoruGrid::SortBy(int column, bool ascending)
{
    if (column < 0 || column >= m_model->Columns().size())
        return;
    // Remembered here rather than in TitleClick, so a click on the title after a sort set by code
    // turns that order round.
    m_oldField = m_model->Columns()[column].field;
    m_sortAsc = ascending;
    m_model->Sort(m_oldField, m_sortAsc);
    SelectRow(0);
}

void TKoruGrid::SetOwnSelectionScheme(TRowSetModel::ColourRule background, TRowSetModel::TextColourRule text)
{
    m_ownBackground = std::move(background);
    m_ownText = std::move(text);
    // No model signal announces changed rules, so the repaint is asked for here.
    viewport()->update();
}

// The mark rule comes first and holds for selected rows too; the second rule is asked only for
// unselected ones. No colour from either leaves the row in the common scheme. The rules run for
// each cell painted, so they should be quick.
std::optional<QColor> TKoruGrid::MarkColour(int row, bool selected) const
{
    if (m_markRule)
        if (auto c = m_markRule(m_model->RowSet(), row))
            return c;
    if (!selected && m_unselectedRule)
        return m_unselectedRule(m_model->RowSet(), row);
    return std::nullopt;
}

std::optional<QColor> TKoruGrid::OwnBackground(int row) const
{
    return m_ownBackground ? m_ownBackground(m_model->RowSet(), row) : std::nullopt;
}

std::optional<QColor> TKoruGrid::OwnText(int row, bool selected) const
{
    return m_ownText ? m_ownText(m_model->RowSet(), row, selected) : std::nullopt;
}

// Keeps the other columns at their widths and gives flexColumn the rest, but at least minWidth.
void TKoruGrid::FitFixed(int flexColumn, int margin, int minWidth)
{
    m_fit = Fit::Fixed;
    m_flex = flexColumn;
    m_margin = margin;
    m_min = minWidth;
    ApplyFit();
}

// Shares are fractions of the grid's width less the margin, in column order.
void TKoruGrid::FitShares(const QVector<double>& shares, int margin)
{
    m_fit = Fit::Shares;
    m_shares = shares;
    m_margin = margin;
    ApplyFit();
}

void TKoruGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    ApplyFit();
}

void TKoruGrid::ApplyFit()
{
    const auto& cols = m_model->Columns();
    if (m_fit == Fit::Fixed && m_flex >= 0 && m_flex < cols.size()) {
        int others = 0;
        for (int i = 0; i < cols.size(); ++i)
            if (i != m_flex)
                others += columnWidth(i);
        // A grid 600 wide with 350 taken by the others and a margin of 20 leaves 230. At a width
        // of 400 only 30 would be left, so a minimum of 100 applies and the columns together
        // exceed the grid.
        setColumnWidth(m_flex, std::max(m_min, width() - others - m_margin));
    } else if (m_fit == Fit::Shares) {
        // A share narrower than its caption or values gives way to them.
        for (int i = 0; i < cols.size() && i < m_shares.size(); ++i)
            setColumnWidth(i, std::max(int(m_shares[i] * (width() - m_margin)), ColumnNeed(i)));
    }
}
