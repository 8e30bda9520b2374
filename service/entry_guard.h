#pragma once
// Which entry calls may run. The library runs one operation at a time on the thread of its
// windows; an entry called again from inside an answer callback, while another entry runs,
// or from another thread would overwrite the running operation's records, so it is refused
// with an error line and does nothing. So is an entry while the open modeless cashier
// dialog waits in a box or dialog of its own (a host's timer fires inside that loop): the
// entry would end the dialog under its own frames. The one nested call admitted is the
// field-by-field entry that vemtora_request dispatches its request to.

// Holds the entry for its lifetime when admitted.
class EntryScope {
public:
    // entry names the export in the error line of a refusal.
    explicit EntryScope(const char* entry);
    ~EntryScope();
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;

    bool admitted() const { return admitted_; }
    // Lets the next entry on this thread in, inside this one (vemtora_request's dispatch).
    void allow_dispatched_entry();

private:
    bool admitted_ = false;
};

// Marks a call into one of the host's callbacks; entries called meanwhile are refused.
class CallbackScope {
public:
    CallbackScope();
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};
