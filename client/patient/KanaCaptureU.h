#pragma once
#include "KanaReading.h"

#include <QObject>

class QLineEdit;

// Fills a kana field from the reading the input method shows while a name is
// typed into another edit. Where no input method runs, nothing arrives here
// and the kana field is typed by hand.
class TKanaCapture : public QObject {
    Q_OBJECT
public:
    TKanaCapture(QLineEdit* nameEdit, QLineEdit* kanaEdit);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* m_name;
    QLineEdit* m_kana;
    TKanaReadingTracker m_tracker;
};
