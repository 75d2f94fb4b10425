/*
 * Picks which list positions a receiver is sent, then wraps their encoded bytes in a full or delta
 * message. The form filled in by the first step must go to the second along with the entries at
 * the chosen positions, in that order.
 */
#include "server/replication/state_message.h"

#include "server/replication/list_message.h"
#include "shared/messages.h"

namespace morevanth {

void choose_state_entries(StateDeltaMemory* delta, int layer, const std::vector<std::int64_t>& ids,
                          const std::vector<const Encoding*>& encodings, std::vector<std::size_t>& positions,
                          StateMessageForm& form) {
  positions.clear();
  if (delta == nullptr) {
    form = StateMessageForm{};
    positions.reserve(encodings.size());
    for (std::size_t i = 0; i < encodings.size(); ++i) positions.push_back(i);
    return;
  }
  StateDeltaChange change;
  // This already records the list as held by the receiver, so a message dropped afterwards would
  // leave later differences based on entries it never got.
  delta->diff(layer, ids, encodings, change);
  positions = std::move(change.upserts);
  form = StateMessageForm{true, change.full, std::move(change.removes)};
}

std::string assemble_state_message(const StateMessageForm& form,
                                   const std::vector<const std::string*>& entries, double game_time,
                                   std::int64_t state_seq) {
  Map trailing;
  // A delta carries this field even when nothing left the view.
  if (form.delta) trailing.set(field::REMOVE, Array(form.removes.begin(), form.removes.end()));
  trailing.set(field::GAME_TIME, game_time);
  trailing.set(field::STATE_SEQ, state_seq);
  if (form.delta && form.full) trailing.set(field::FULL, true);
  const ListMessage message(form.delta ? msg::STATE_DELTA : msg::STATE_UPDATE,
                            form.delta ? field::UPSERT : field::ENTITIES, trailing);
  return message.assemble(entries);
}

}  // namespace morevanth
