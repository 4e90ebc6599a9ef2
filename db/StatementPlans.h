#pragma once

// Every run of a statement kept prepared (TKoruQuery) is planned for its own
// values: a plan made without them can read a whole table where the values
// would have allowed an index. Reads whose values only pick rows by key plan
// the same for any value, and for a join of many small tables planning costs
// more than running. While one of these lives, such statements are planned
// once, without their values, and later runs in its scope reuse that plan.
//
// It sets the session's plan mode and puts it back when it ends (nested
// ones leave it to the outermost). A failure to set or restore it changes
// nothing the caller sees: a reopened connection plans every run again.
// The session's plan mode outside such a scope, set when the connection opens.
inline constexpr const char* kPlanEveryRun = "force_custom_plan";

class KeyedReads {
public:
    KeyedReads();
    ~KeyedReads();
    KeyedReads(const KeyedReads&) = delete;
    KeyedReads& operator=(const KeyedReads&) = delete;

private:
    bool m_outermost = false;
};
