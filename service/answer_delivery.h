#pragma once
// Handing the answers to the host's callbacks. Every sender follows two rules: the record
// callback is called only when one is registered, with copies of the 23 PayResp texts;
// a JSON answer is built (and logged, and the payment result file written) only when a
// JSON callback is registered, which then gets a copy. Record before JSON. Host thread only.

// A message or failure box was destroyed: answer for the running mode. Pay mode: with a
// record callback, payResultDesc := "出现异常" and the record; then the PayResp JSON. Revoke
// mode: the RevokeResp JSON. Refund, add-value or no mode: an empty text to the JSON callback.
void deliver_box_answers();

// The main cashier dialog was destroyed: after the on-site key only the PayOnsiteResp JSON;
// otherwise the record, then the PayResp JSON.
void deliver_channel_dialog_answers(bool onsite_chosen);

// The end of the revoke, refund and electronic-invoice flows: their JSON answer only.
void deliver_revoke_answer();
void deliver_refund_answer();
void deliver_add_value_answer();
