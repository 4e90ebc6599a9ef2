#pragma once
#include "KoruQuery.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <functional>
#include <optional>

class DbError;

struct TGridColumn {
    QString field;
    QString title;
    int width = 80;
    Qt::Alignment align = Qt::AlignLeft;
    // A column of moments (sent, registered, changed): shown with the time
    // of day, yyyy/mm/dd hh:mm, where a column of days shows the day alone.
    bool withTime = false;
};

// Table model over a TRowSet; dates show as yyyy/mm/dd, the zero date empty.
class TRowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using ColourRule = std::function<std::optional<QColor>(const TRowSet&, int row)>;
    using TextColourRule = std::function<std::optional<QColor>(const TRowSet&, int row, bool selected)>;

    explicit TRowSetModel(QObject* parent = nullptr);
    void SetColumns(const QVector<TGridColumn>& cols);
    const QVector<TGridColumn>& Columns() const { return m_cols; }
    void SetRowSet(TRowSet set);
    // Adds rows of the same fields after the last one.
    void AppendRows(QVector<QVector<QVariant>> rows);
    const TRowSet& RowSet() const { return m_set; }
    void Sort(const QString& field, bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    static QString DisplayText(const QVariant& v, bool withTime = false);

private:
    QVector<TGridColumn> m_cols;
    TRowSet m_set;
};

// The list grid of every list window: whole-row selection, title-click
// sorting on the workstation, rows coloured by the window's condition, and
// columns fitted to the width.
class TKoruGrid : public QTableView {
    Q_OBJECT
public:
    explicit TKoruGrid(QWidget* parent = nullptr);

    void SetColumns(const QVector<TGridColumn>& cols);
    // Shows a new result; the rows come in the query's own order.
    void SetRowSet(TRowSet set);
    const TRowSet& RowSet() const { return m_model->RowSet(); }
    TRowSetModel* Model() const { return m_model; }
    int RowCount() const { return m_model->rowCount(); }
    // Adds rows after the last, as a long list arrives in parts.
    void AppendRows(QVector<QVector<QVariant>> rows) { m_model->AppendRows(std::move(rows)); }
    // Empties the list and runs `work` (which reads the rows and hands them
    // over) under the wait cursor; the rows shown before are released first.
    // An error empties the list again and goes to `showError`, by default
    // the standard error display; false then.
    using ErrorDisplay = std::function<void(const DbError&)>;
    bool Load(const std::function<void()>& work, const ErrorDisplay& showError = {});
    // Shows the rows `read` gives, as Load does.
    bool ShowRows(const std::function<TRowSet()>& read, const ErrorDisplay& showError = {});

    int CurrentRow() const;
    void SelectRow(int row);
    QVariant CurrentValue(const QString& field) const;
    // Moves the selection to the first row whose field equals value.
    bool Locate(const QString& field, const QVariant& value);

    // Sort state of the list (field last sorted by, ascending).
    void ResetSort();
    QString FOldField() const { return m_oldField; }
    bool FSortAsc() const { return m_sortAsc; }
    // A click on the title of `column`.
    void TitleClick(int column);
    // Sorts by `column` and keeps it as the field last sorted by, also when
    // the list is empty.
    void SortBy(int column, bool ascending);

    // Background colour of a marked row (selected or not).
    void SetMarkRule(TRowSetModel::ColourRule rule)
    {
        m_markRule = std::move(rule);
        viewport()->update();
    }
    // Background colour of a marked row only while it is not selected.
    void SetUnselectedMarkRule(TRowSetModel::ColourRule rule)
    {
        m_unselectedRule = std::move(rule);
        viewport()->update();
    }
    // Rows drawn without the navy selection, with their own text colours.
    void SetOwnSelectionScheme(TRowSetModel::ColourRule background, TRowSetModel::TextColourRule text);

    // Column fitting: every column fixed but `flexColumn`, which takes the
    // rest less `margin`, never less than `minWidth`.
    void FitFixed(int flexColumn, int margin, int minWidth);
    // Column fitting by shares of (width - margin).
    void FitShares(const QVector<double>& shares, int margin);

    std::optional<QColor> MarkColour(int row, bool selected) const;
    bool OwnScheme() const { return bool(m_ownBackground); }
    std::optional<QColor> OwnBackground(int row) const;
    std::optional<QColor> OwnText(int row, bool selected) const;

signals:
    void rowDoubleClicked(int row);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyFit();
    // The column's planned width, or what its caption and values need where
    // that is wider.
    int ColumnWidth(int column) const;
    // The width a column's caption and the values on screen need.
    int ColumnNeed(int column) const;
    TRowSetModel* m_model;
    QString m_oldField;
    bool m_sortAsc = true;
    TRowSetModel::ColourRule m_markRule;
    TRowSetModel::ColourRule m_unselectedRule;
    TRowSetModel::ColourRule m_ownBackground;
    TRowSetModel::TextColourRule m_ownText;
    enum class Fit { None, Fixed, Shares } m_fit = Fit::None;
    int m_flex = -1, m_margin = 22, m_min = 60;
    QVector<double> m_shares;
};
