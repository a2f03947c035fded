/*
 * Turns the contact pairs of one step into enter, stay and exit events by comparing them with the
 * pairs of the step before. A step runs begin, add for each record, then finish, which leaves the
 * events for takeEvents. Between steps touching_ stays sorted and without duplicates, which the
 * comparison in finish relies on.
 */
#include "platform/physics/internal/ContactTracker.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace tobbin {
namespace {

bool before(const Collider* x, const Collider* y) {
    // std::less orders unrelated pointers consistently; the built-in < does not promise that.
    return std::less<const Collider*>()(x, y);
}

bool pairBefore(const ContactPair& x, const ContactPair& y) {
    if (x.a != y.a) return before(x.a, y.a);
    return before(x.b, y.b);
}

bool samePair(const ContactPair& x, const ContactPair& y) {
    return x.a == y.a && x.b == y.b;
}

}  // namespace

ContactPair ContactPair::emptied() const {
    ContactPair out;
    out.a = a;
    out.b = b;
    out.trigger = trigger;
    out.awake = awake;
    return out;
}

void ContactTracker::begin() {
    found_.clear();
    events_.clear();
}

void ContactTracker::add(ContactPair pair) {
    if (!pair.a || !pair.b || pair.a == pair.b) return;
    // One order per pair, so records (A, B) and (B, A) merge. The vectors are relative to the
    // sides, so they flip too.
    if (before(pair.b, pair.a)) {
        std::swap(pair.a, pair.b);
        pair.relativeVelocity = -pair.relativeVelocity;
        pair.impulse = -pair.impulse;
        for (size_t i = 0; i < pair.count; ++i) {
            pair.points[i].normal = -pair.points[i].normal;
            std::swap(pair.points[i].thisCollider, pair.points[i].otherCollider);
        }
    }
    pair.count = std::min(pair.count, pair.points.size());
    found_.push_back(pair);
}

void ContactTracker::finish() {
    std::sort(found_.begin(), found_.end(), pairBefore);
    size_t out = 0;
    for (size_t i = 0; i < found_.size(); ++i) {
        // Sorting made equal pairs neighbours: P, P, Q is packed to P, Q with out at 2. Points
        // beyond the array's size are dropped, but their record's impulse still counts.
        if (out > 0 && samePair(found_[out - 1], found_[i])) {
            ContactPair& into = found_[out - 1];
            const ContactPair& more = found_[i];
            into.awake = into.awake || more.awake;
            into.trigger = into.trigger || more.trigger;
            into.impulse += more.impulse;
            for (size_t j = 0; j < more.count && into.count < into.points.size(); ++j)
                into.points[into.count++] = more.points[j];
        } else {
            found_[out++] = found_[i];
        }
    }
    found_.resize(out);

    events_.clear();
    size_t i = 0, j = 0;
    // Both lists are sorted, so one walk suffices: found P, Q against touching Q, R gives Enter P,
    // Stay Q if awake, Exit R.
    while (i < found_.size() || j < touching_.size()) {
        if (j == touching_.size() || (i < found_.size() && pairBefore(found_[i], touching_[j]))) {
            events_.push_back({ContactEventType::Enter, found_[i++]});
        } else if (i == found_.size() || pairBefore(touching_[j], found_[i])) {
            events_.push_back({ContactEventType::Exit, touching_[j++].emptied()});
        } else {
            // A pair that changed kind ends as the old kind and starts as the new, so enters and
            // exits match.
            if (found_[i].trigger != touching_[j].trigger) {
                events_.push_back({ContactEventType::Exit, touching_[j].emptied()});
                events_.push_back({ContactEventType::Enter, found_[i]});
            } else if (found_[i].awake) {
                // A sleeping pair sends nothing but stays in touching_, so no exit follows.
                events_.push_back({ContactEventType::Stay, found_[i]});
            }
            ++i;
            ++j;
        }
    }
    touching_.swap(found_);
    found_.clear();
}

void ContactTracker::takeEvents(std::vector<ContactEvent>& out) {
    out.clear();
    out.swap(events_);
}

std::vector<ContactPair> ContactTracker::remove(const Collider* c) {
    std::vector<ContactPair> ended;
    // Erasing keeps the order finish needs. No event is queued here; the caller gets the ended
    // pairs instead.
    std::erase_if(touching_, [&](const ContactPair& p) {
        if (!p.involves(c)) return false;
        ended.push_back(p.emptied());
        return true;
    });
    return ended;
}

void ContactTracker::clear() {
    touching_.clear();
    found_.clear();
    events_.clear();
}

}  // namespace tobbin
