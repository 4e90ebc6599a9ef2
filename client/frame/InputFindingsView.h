#pragma once
#include "DbError.h"
#include "InputFindings.h"
#include "MsgU.h"

#include <QWidget>

// Shows what an input check found, message after message as the user meets
// them, and takes the user to the field of the finding that stopped the
// input. `widgetOf` maps a field to its widget (nullptr: focus stays).
// True when nothing stopped it: no refusal, every question answered yes.
template <typename Field, typename WidgetOf> bool ConfirmInput(const InputFindings<Field>& found, WidgetOf widgetOf)
{
    using Kind = typename InputFinding<Field>::Kind;
    for (const InputFinding<Field>& f : found.All()) {
        if (f.kind == Kind::Question && Msg::Question(f.message, Msg::Harmless::No))
            continue;
        if (f.kind == Kind::Refusal)
            Msg::Warning(f.message);
        else if (f.kind == Kind::Notice)
            Msg::Information(f.message);
        if (QWidget* w = widgetOf(f.field))
            w->setFocus();
        return false;
    }
    return true;
}

// Runs an input check that reads the database and confirms what it found; a
// failed read is shown and stops the input.
template <typename Check, typename WidgetOf> bool RunInputCheck(const Check& check, WidgetOf widgetOf)
{
    decltype(check()) found;
    try {
        found = check();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }
    return ConfirmInput(found, widgetOf);
}
