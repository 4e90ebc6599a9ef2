#pragma once

// Connects the summary editor to the windows of other subsystems (patient
// search and take-over, the clinical-record windows), and the clinical-record
// lists to the patient search. Called once at start.
void RegisterEditorLinks();
