#pragma once
#include <QtGlobal>
#include <functional>

class QWidget;

// Windows and services the editor starts but other parts of the client
// provide. Each part registers its function here; a button whose function
// is not registered stays disabled.
struct TEditorLinks {
    // Patient search; returns the chosen patient ID, 0 when none was chosen.
    std::function<qint64(QWidget* parent)> searchPatient;
    // Takes the patient over from the nursing-care system when linked.
    std::function<void(qint64 id)> syncLinkedPatient;
    // The patient's clinical-record windows.
    std::function<void(QWidget*parent, qint64 id)> openAllergies, openDevices, openDiseases, openOperations;
};

// The one table of them, filled at start; the windows that copy into the
// editor use it too.
TEditorLinks& EditorServices();
