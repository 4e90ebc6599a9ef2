#pragma once
#include <QString>

// What the update shows while it runs. The window puts it into its label,
// progress bar and message boxes; the console program prints it.
class SetupObserver {
public:
    virtual ~SetupObserver() = default;
    // The step under way (the window's lblMsg).
    virtual void Step(const QString& text) = 0;
    // A master load begins with `maximum` + 1 lines; Progress gives the index
    // of the last line written so far.
    virtual void ProgressStart(int maximum) = 0;
    virtual void Progress(int position) = 0;
    // A question to the operator; true for Yes.
    virtual bool Confirm(const QString& question) = 0;
    // Something the update changed that the operator should know of; the
    // update goes on.
    virtual void Notice(const QString& text) = 0;
    // The operator's message for a failure, and the database's or the
    // converter's own words for whoever has to find the cause (may be empty).
    virtual void Failure(const QString& message, const QString& detail) = 0;
};

// Observer that shows nothing and answers No; for loads run outside the tool.
class SilentObserver : public SetupObserver {
public:
    void Step(const QString&) override { }
    void ProgressStart(int) override { }
    void Progress(int) override { }
    bool Confirm(const QString&) override { return false; }
    void Notice(const QString&) override { }
    void Failure(const QString&, const QString&) override { }
};
