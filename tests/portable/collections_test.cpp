// The container family: List, Stack, Cursor and Iterator.
#include "core32/collections.h"

#include "core32/string.h"
#include "installer/shortcut_request.h"
#include "tests/portable/expect_fatal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Ints = std::vector<int32_t>;

void fill(List<int32_t>& list, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        list.append(v);
}

// The elements first to last (of a List or a Stack), and checks on the way that
// the backward links, the end pointers and the count tell the same story as the
// forward links. A broken link that makes a cycle fails the test instead of hanging it.
template <typename Ints32>
Ints contents(Ints32& list)
{
    const size_t bound = static_cast<size_t>(list.count()) + 1;
    Ints forward;
    Cursor cursor;
    for (int32_t* e = list.first(cursor); e && forward.size() < bound; e = list.next(cursor))
        forward.push_back(*e);
    Ints backward;
    for (int32_t* e = list.last(cursor); e && backward.size() < bound; e = list.prev(cursor))
        backward.insert(backward.begin(), *e);
    EXPECT_EQ(forward, backward) << "forward and backward links disagree";
    EXPECT_EQ(list.count(), static_cast<int32_t>(forward.size()));
    EXPECT_EQ(list.is_empty(), forward.empty());
    if (forward.empty()) {
        EXPECT_EQ(list.first_item(), nullptr);
        EXPECT_EQ(list.last_item(), nullptr);
    } else {
        EXPECT_EQ(*list.first_item(), forward.front());
        EXPECT_EQ(*list.last_item(), forward.back());
    }
    return forward;
}

std::vector<std::string> texts(List<String>& list)
{
    std::vector<std::string> out;
    Iterator<String> it(list);
    while (it.next() && out.size() <= static_cast<size_t>(list.count()))
        out.push_back(it.item()->c_str());
    EXPECT_EQ(list.count(), static_cast<int32_t>(out.size()));
    return out;
}

TEST(ListWalk, EmptyListHasNothingToWalk)
{
    List<int32_t> list;
    Cursor cursor;
    EXPECT_FALSE(list.start(cursor));
    EXPECT_EQ(list.next(cursor), nullptr);
    EXPECT_FALSE(list.start_back(cursor));
    EXPECT_EQ(list.prev(cursor), nullptr);
    EXPECT_EQ(list.first(cursor), nullptr);
    EXPECT_EQ(list.last(cursor), nullptr);
    EXPECT_EQ(list.current(cursor), nullptr);

    Iterator<int32_t> it(list);
    EXPECT_FALSE(it.next());
    EXPECT_EQ(it.item(), nullptr);
    EXPECT_EQ(it.value(), 0);

    Iterator<int32_t> none(static_cast<List<int32_t>*>(nullptr));
    EXPECT_FALSE(none.next());
    EXPECT_EQ(none.item(), nullptr);
}

TEST(ListWalk, CursorMovesAndPeeksBothWays)
{
    List<int32_t> list;
    fill(list, {10, 20, 30});
    Cursor cursor;

    // start puts the cursor before the first element, not on it. That is why current gives null
    // and the first next gives 10 instead of skipping to 20.
    ASSERT_TRUE(list.start(cursor));
    EXPECT_EQ(list.current(cursor), nullptr);
    EXPECT_EQ(*list.peek_next(cursor), 10);
    EXPECT_EQ(list.peek_prev(cursor), nullptr);
    EXPECT_EQ(*list.next(cursor), 10);
    EXPECT_EQ(*list.next(cursor), 20);
    EXPECT_EQ(*list.current(cursor), 20);
    EXPECT_EQ(*list.peek_next(cursor), 30);
    EXPECT_EQ(*list.peek_prev(cursor), 10);
    EXPECT_EQ(*list.current(cursor), 20) << "peeking moved the cursor";
    EXPECT_EQ(*list.prev(cursor), 10);
    // A step past the end returns null and leaves the cursor on the element it had, here 10, so
    // the walk can turn round without being placed again.
    EXPECT_EQ(list.prev(cursor), nullptr);
    EXPECT_EQ(*list.current(cursor), 10) << "a failed step moved the cursor";

    EXPECT_EQ(*list.last(cursor), 30);
    EXPECT_EQ(list.next(cursor), nullptr);
    EXPECT_EQ(*list.current(cursor), 30);
    EXPECT_EQ(*list.first(cursor), 10);
    EXPECT_EQ(list.peek_prev(cursor), nullptr);

    // The mirror image of start: the cursor stands behind the last element, so next has nowhere to
    // go and the first prev gives 30.
    ASSERT_TRUE(list.start_back(cursor));
    EXPECT_EQ(list.current(cursor), nullptr);
    EXPECT_EQ(list.next(cursor), nullptr);
    EXPECT_EQ(*list.prev(cursor), 30);
    EXPECT_EQ(*list.prev(cursor), 20);
}

TEST(ListWalk, IteratorVisitsEveryElementInOrder)
{
    List<int32_t> list;
    fill(list, {1, 2, 3});
    Iterator<int32_t> it(list);
    EXPECT_EQ(it.item(), nullptr);
    Ints seen;
    while (it.next()) {
        seen.push_back(*it.item());
        *it.item() *= 10; // items are the elements themselves
    }
    EXPECT_EQ(seen, (Ints{1, 2, 3}));
    // After next() has failed, the iterator stands on no element, unlike a cursor, which stays on
    // the last one. A further next() does not begin the walk again.
    EXPECT_EQ(it.item(), nullptr);
    EXPECT_FALSE(it.next());
    EXPECT_EQ(contents(list), (Ints{10, 20, 30}));
}

TEST(ListAdd, AppendAndPrependReturnTheNewElement)
{
    List<int32_t> list;
    // These pointers are kept while more elements are added at both ends and are written through
    // at the end of the test. That works only if adding a node leaves the existing elements where
    // they are.
    int32_t* b = list.append(2);
    int32_t* c = list.append(3);
    int32_t* a = list.prepend(1);
    const int32_t nine = 9;
    int32_t* copied = list.append(&nine);
    int32_t* front = list.prepend(&nine);
    EXPECT_EQ(contents(list), (Ints{9, 1, 2, 3, 9}));
    EXPECT_EQ(*a, 1);
    EXPECT_EQ(front, list.first_item());
    EXPECT_NE(a, front);
    EXPECT_EQ(copied, list.last_item());
    EXPECT_NE(copied, &nine) << "the element is a copy, not the caller's variable";
    *b = 20;
    *c = 30;
    EXPECT_EQ(contents(list), (Ints{9, 1, 20, 30, 9}));
}

TEST(ListAdd, NullElementAddsADefaultElement)
{
    List<int32_t> ints;
    // The cast selects the overload that takes a pointer to an element. Null there still adds an
    // element, a default one, so the count goes up.
    EXPECT_EQ(*ints.append(static_cast<const int32_t*>(nullptr)), 0);
    EXPECT_EQ(*ints.prepend(static_cast<const int32_t*>(nullptr)), 0);
    EXPECT_EQ(ints.count(), 2);

    List<String> strings;
    strings.append("x");
    String* added = strings.append(static_cast<const String*>(nullptr));
    EXPECT_TRUE(added->is_empty());
    EXPECT_STREQ(added->c_str(), "");
    EXPECT_EQ(texts(strings), (std::vector<std::string>{"x", ""}));

    List<ShortcutRequest> requests;
    ShortcutRequest* request = requests.prepend(static_cast<const ShortcutRequest*>(nullptr));
    EXPECT_FALSE(request->desktop);
    EXPECT_FALSE(request->start_menu);
    EXPECT_FALSE(request->startup);
    EXPECT_TRUE(request->target.is_empty());
    EXPECT_TRUE(request->label.is_empty());

    List<void*> handles;
    // With void* elements, a null element and a null pointer to an element are different things.
    // The cast to void* const* says that no element is given, and the default that is added is
    // itself a null pointer.
    EXPECT_EQ(*handles.append(static_cast<void* const*>(nullptr)), nullptr);
}

TEST(ListAdd, AppendAllAndPrependAllKeepTheOtherOrder)
{
    struct Case {
        const char* name;
        bool prepend;
        Ints result;
    };
    // prepend_all puts the other collection in front as a block. Prepending its elements one by
    // one from its head would reverse them and give 8, 7, 1, 2.
    const Case cases[] = {
        {"append_all", false, {1, 2, 7, 8}},
        {"prepend_all", true, {7, 8, 1, 2}},
    };
    for (const Case& c : cases) {
        List<int32_t> list;
        fill(list, {1, 2});
        List<int32_t> other;
        fill(other, {7, 8});
        if (c.prepend)
            list.prepend_all(other);
        else
            list.append_all(other);
        EXPECT_EQ(contents(list), c.result) << c.name;
        EXPECT_EQ(contents(other), (Ints{7, 8})) << c.name << ": the source changed";

        // Adding nothing must leave the links, both ends and the count alone, so the same expected
        // result has to hold a second time.
        List<int32_t> empty;
        if (c.prepend)
            list.prepend_all(empty);
        else
            list.append_all(empty);
        EXPECT_EQ(contents(list), c.result) << c.name << " of an empty collection";
    }
}

TEST(ListAdd, AddingAListToItselfDoublesIt)
{
    List<int32_t> list;
    fill(list, {1, 2, 3});
    // Source and target are one list, so the copying has to be limited to the elements present at
    // the start. A walk that ran to the current tail would keep meeting its own additions and
    // never end.
    list.append_all(list);
    EXPECT_EQ(contents(list), (Ints{1, 2, 3, 1, 2, 3}));

    List<int32_t> other;
    fill(other, {1, 2});
    other.prepend_all(other);
    EXPECT_EQ(contents(other), (Ints{1, 2, 1, 2}));
}

TEST(ListAdd, StringElementsAreDeepCopies)
{
    List<String> list;
    String original("alpha");
    list.append(original);
    list.prepend(&original);
    // Changes the source after adding it both by reference and by pointer, to show that neither
    // element still depends on it.
    original = "changed";
    EXPECT_EQ(texts(list), (std::vector<std::string>{"alpha", "alpha"}));
    // Compares the addresses of the characters, since the texts are equal whether or not the
    // storage is shared.
    EXPECT_NE(list.first_item()->c_str(), list.last_item()->c_str()) << "two elements share storage";

    List<String> copy;
    copy.append_all(list);
    list.first_item()->append("!");
    EXPECT_EQ(texts(copy), (std::vector<std::string>{"alpha", "alpha"}));
}

TEST(ListAdd, ShortcutRequestsAreCopiedFieldByField)
{
    ShortcutRequest request;
    request.desktop = true;
    request.start_menu = false;
    request.startup = true;
    request.target = "C:\\Program Files\\Tool\\tool.exe";
    request.label = "Tool";

    List<ShortcutRequest> list;
    list.append(request);
    // The label changes between adding and taking, so reading Tool below shows that the list held
    // its own copy of the request.
    request.label = "Other";
    ShortcutRequest taken = list.take_first();
    EXPECT_TRUE(taken.desktop);
    EXPECT_FALSE(taken.start_menu);
    EXPECT_TRUE(taken.startup);
    EXPECT_STREQ(taken.target.c_str(), "C:\\Program Files\\Tool\\tool.exe");
    EXPECT_STREQ(taken.label.c_str(), "Tool");
    EXPECT_TRUE(list.is_empty());
}

TEST(ListRemove, RemovingThroughTheCursorLetsTheWalkGoOn)
{
    struct Case {
        int32_t removed;
        Ints rest;
        Ints seen_forward;
    };
    const Case cases[] = {
        {1, {2, 3}, {1, 2, 3}},
        {2, {1, 3}, {1, 2, 3}},
        {3, {1, 2}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        List<int32_t> list;
        fill(list, {1, 2, 3});
        Cursor cursor;
        Ints seen;
        list.start(cursor);
        while (int32_t* e = list.next(cursor)) {
            seen.push_back(*e);
            // Removal leaves the cursor on no element but keeps its place in the list: current is
            // null, a second remove fails, and the next step still reaches the following element.
            // With 2 removed, the walk sees 1, 2, 3 and the list keeps 1, 3.
            if (*e == c.removed) {
                EXPECT_TRUE(list.remove(cursor));
                EXPECT_EQ(list.current(cursor), nullptr);
                EXPECT_FALSE(list.remove(cursor)) << "removed twice";
            }
        }
        EXPECT_EQ(seen, c.seen_forward) << "removing " << c.removed;
        EXPECT_EQ(contents(list), c.rest) << "removing " << c.removed;
    }
}

TEST(ListRemove, RemovingWhileWalkingBackwardAndEmptyingTheList)
{
    List<int32_t> list;
    fill(list, {1, 2, 3, 4});
    Cursor cursor;
    Ints seen;
    list.start_back(cursor);
    while (int32_t* e = list.prev(cursor)) {
        seen.push_back(*e);
        // Removes 4, which is the tail, and then 2, which has neighbours on both sides, so the
        // backward walk has to survive both kinds of unlinking.
        if (*e % 2 == 0)
            list.remove(cursor);
    }
    EXPECT_EQ(seen, (Ints{4, 3, 2, 1}));
    EXPECT_EQ(contents(list), (Ints{1, 3}));

    list.start(cursor);
    // Each pass removes the element just reached. The last one is head and tail at once, so its
    // removal has to clear both ends.
    while (list.next(cursor))
        list.remove(cursor);
    EXPECT_EQ(contents(list), Ints{});
    list.append(5); // head and tail were reset
    EXPECT_EQ(contents(list), (Ints{5}));

    Cursor fresh;
    EXPECT_FALSE(list.remove(fresh)) << "a cursor before the first element stands on nothing";
}

TEST(ListRemove, RemoveFirstAndLastCounted)
{
    struct Case {
        bool from_front;
        int32_t n;
        bool result;
        Ints rest;
    };
    // A count of zero or less removes nothing and still succeeds. Asking for more than there is
    // removes everything but reports false: of three elements, a count of 3 gives true and 5 gives
    // false, and both leave the list empty.
    const Case cases[] = {
        {true, 0, true, {1, 2, 3}},  {true, -2, true, {1, 2, 3}}, {true, 2, true, {3}},
        {true, 3, true, {}},         {true, 5, false, {}},        {false, 0, true, {1, 2, 3}},
        {false, 2, true, {1}},       {false, 5, false, {}},
    };
    for (const Case& c : cases) {
        List<int32_t> list;
        fill(list, {1, 2, 3});
        bool result = c.from_front ? list.remove_first(c.n) : list.remove_last(c.n);
        EXPECT_EQ(result, c.result) << (c.from_front ? "remove_first(" : "remove_last(") << c.n << ")";
        EXPECT_EQ(contents(list), c.rest) << (c.from_front ? "remove_first(" : "remove_last(") << c.n << ")";
    }

    List<int32_t> list;
    // Without an argument one element is removed, so an empty list already falls short and gives
    // false.
    EXPECT_FALSE(list.remove_first());
    EXPECT_FALSE(list.remove_last());
    fill(list, {1, 2});
    EXPECT_TRUE(list.remove_first());
    EXPECT_TRUE(list.remove_last());
    EXPECT_EQ(contents(list), Ints{});
}

TEST(ListLimit, ListKeepsTheFirstAndStackTheNewest)
{
    struct Case {
        int32_t n;
        int32_t list_removed;
        Ints list_rest;
        int32_t stack_removed;
        Ints stack_rest;
    };
    const Case cases[] = {
        {2, 2, {1, 2}, 2, {3, 4}},
        {0, 4, {}, 4, {}},
        {-1, 4, {}, 4, {}},
        {4, 0, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},
        {9, 0, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},
        {1, 3, {1}, 3, {4}},
    };
    for (const Case& c : cases) {
        List<int32_t> list;
        fill(list, {1, 2, 3, 4});
        EXPECT_EQ(list.limit(c.n), c.list_removed) << "list limit(" << c.n << ")";
        EXPECT_EQ(contents(list), c.list_rest) << "list limit(" << c.n << ")";

        Stack<int32_t> stack;
        for (int32_t v : {1, 2, 3, 4})
            stack.push(v);
        EXPECT_EQ(stack.limit(c.n), c.stack_removed) << "stack limit(" << c.n << ")";
        EXPECT_EQ(contents(stack), c.stack_rest) << "stack limit(" << c.n << ")";
    }
    // Nor can a Stack be limited as a List, which would keep its oldest elements:
    // it cannot be taken as one.
    static_assert(!std::is_convertible<Stack<int32_t>*, List<int32_t>*>::value, "a Stack is no List to its users");
}

TEST(ListTake, TakeFirstAndLastGiveACopyOrADefault)
{
    List<String> strings;
    EXPECT_TRUE(strings.take_first().is_empty());
    EXPECT_TRUE(strings.take_last().is_empty());
    strings.append("a");
    strings.append("b");
    strings.append("c");
    EXPECT_STREQ(strings.take_first().c_str(), "a");
    EXPECT_STREQ(strings.take_last().c_str(), "c");
    EXPECT_EQ(texts(strings), (std::vector<std::string>{"b"}));

    List<int32_t> ints;
    EXPECT_EQ(ints.take_last(), 0);
    EXPECT_EQ(ints.take_first(), 0);
    fill(ints, {-7, 8});
    EXPECT_EQ(ints.take_last(), 8);
    EXPECT_EQ(ints.take_first(), -7);
    EXPECT_EQ(contents(ints), Ints{});

    List<void*> handles;
    EXPECT_EQ(handles.take_last(), nullptr);
}

TEST(ListTake, TakeAtTheCursorRemovesAndWalksOn)
{
    List<String> list;
    for (const char* s : {"one", "two", "three"})
        list.append(s);
    Cursor cursor;
    list.first(cursor);
    list.next(cursor);
    String taken = list.take(cursor);
    EXPECT_STREQ(taken.c_str(), "two");
    EXPECT_EQ(list.current(cursor), nullptr);
    // The cursor now stands in the gap that two left. next goes on to three, and prev from there
    // leads straight to one.
    EXPECT_STREQ(list.next(cursor)->c_str(), "three");
    EXPECT_STREQ(list.prev(cursor)->c_str(), "one");
    EXPECT_EQ(texts(list), (std::vector<std::string>{"one", "three"}));
}

#ifdef HAVE_EXPECT_FATAL
TEST(ListTakeDeathTest, TakeWithACursorOnNoElementIsAnInternalError)
{
    List<int32_t> list;
    fill(list, {1, 2});
    Cursor cursor;
    // start leaves the cursor before the first element, so there is nothing to take even though
    // the list has elements.
    list.start(cursor);
    EXPECT_FATAL(list.take(cursor), "collections\\.h [0-9]+");

    // The other way to stand on nothing: the cursor was on an element, but that element has been
    // removed.
    list.first(cursor);
    list.remove(cursor);
    EXPECT_FATAL(list.take(cursor), "collections\\.h [0-9]+");
}
#endif

TEST(ListRotate, RotationsRelinkTheNodes)
{
    struct Case {
        bool left;
        int32_t n;
        bool result;
        Ints order;
    };
    // Counts wrap at the length and a negative count turns the other way: with three elements,
    // left by 4 equals left by 1, and left by -1 equals right by 1. Only the count 0 gives false
    // here; a full turn by 3 gives true although the order stays the same.
    const Case cases[] = {
        {true, 1, true, {2, 3, 1}},
        {true, 4, true, {2, 3, 1}},
        {true, 3, true, {1, 2, 3}},
        {true, 0, false, {1, 2, 3}},
        {true, -1, true, {3, 1, 2}},
        {true, -3, true, {1, 2, 3}},
        {true, 2, true, {3, 1, 2}},
        {false, 1, true, {3, 1, 2}},
        {false, 5, true, {2, 3, 1}},
        {false, -1, true, {2, 3, 1}},
        {false, 0, false, {1, 2, 3}},
        // 2147483647 = 3 * 715827882 + 1 and -2147483648 = 3 * -715827883 + 1,
        // so each of these is one step.
        {true, INT32_MAX, true, {2, 3, 1}},
        {true, INT32_MIN, true, {2, 3, 1}},
        {false, INT32_MIN, true, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        List<int32_t> list;
        fill(list, {1, 2, 3});
        Cursor cursor;
        list.first(cursor);
        // Held across the rotation to show that only links change. Moving values between the nodes
        // could produce the same order, but left by 1 would then leave 3 under this pointer.
        int32_t* two = list.next(cursor);
        // INT32_MIN has no positive counterpart in int32_t, so one direction cannot be had by
        // negating the count for the other. The last two cases hold both functions to that.
        bool result = c.left ? list.rotate_left(c.n) : list.rotate_right(c.n);
        const char* side = c.left ? "rotate_left(" : "rotate_right(";
        EXPECT_EQ(result, c.result) << side << c.n << ")";
        EXPECT_EQ(contents(list), c.order) << side << c.n << ")";
        EXPECT_EQ(*two, 2) << "an element pointer went stale";
    }
}

TEST(ListRotate, FewerThanTwoElementsDoNotRotate)
{
    List<int32_t> list;
    EXPECT_FALSE(list.rotate_left(1));
    EXPECT_FALSE(list.rotate_right(1));
    list.append(1);
    EXPECT_FALSE(list.rotate_left(1));
    EXPECT_FALSE(list.rotate_right(-1));
    EXPECT_EQ(contents(list), (Ints{1}));

    // Two is the smallest length that rotates, and one step either way swaps the elements.
    list.append(2);
    EXPECT_TRUE(list.rotate_left(1));
    EXPECT_EQ(contents(list), (Ints{2, 1}));
    EXPECT_TRUE(list.rotate_right(1));
    EXPECT_EQ(contents(list), (Ints{1, 2}));
}

TEST(StackTest, PushAndPopWorkAtTheTail)
{
    Stack<int32_t> stack;
    stack.push(1);
    stack.push(2);
    int32_t* top = stack.push(3);
    EXPECT_EQ(top, stack.last_item());
    EXPECT_EQ(*top, 3);
    EXPECT_NE(stack.push(4), top);
    EXPECT_EQ(stack.pop(), 4);
    EXPECT_EQ(contents(stack), (Ints{1, 2, 3})) << "push then pop left the stack changed";
    EXPECT_EQ(stack.pop(), 3);
    EXPECT_EQ(stack.pop(), 2);
    EXPECT_EQ(stack.pop(), 1);
    EXPECT_TRUE(stack.is_empty());

    Stack<String> names;
    names.push("HKLM");
    names.push(String("Software"));
    EXPECT_STREQ(names.pop().c_str(), "Software");
    EXPECT_STREQ(names.pop().c_str(), "HKLM");

    int key_a = 0, key_b = 0; // stand-ins for registry key handles
    Stack<int*> keys;
    keys.push(&key_a);
    keys.push(&key_b);
    EXPECT_EQ(keys.pop(), &key_b);
    EXPECT_EQ(keys.pop(), &key_a);
}

#ifdef HAVE_EXPECT_FATAL
TEST(StackDeathTest, PopOnAnEmptyStackIsFatal)
{
    Stack<int32_t> stack;
    EXPECT_FATAL(stack.pop(), "Stack<[^>]+>::pop");

    Stack<String> strings;
    strings.push("x");
    strings.pop();
    EXPECT_FATAL(strings.pop(), "Stack<[^>]*String[^>]*>::pop");
}
#endif

TEST(ListClear, ClearEmptiesAndTheListCanBeReused)
{
    List<String> list;
    for (const char* s : {"a", "b", "c"})
        list.append(s);
    list.clear();
    EXPECT_EQ(texts(list), std::vector<std::string>{});
    Cursor cursor;
    EXPECT_FALSE(list.start(cursor));
    // Adding at both ends would go through stale pointers if clear freed the nodes without
    // resetting head and tail.
    list.append("d");
    list.prepend("c");
    EXPECT_EQ(texts(list), (std::vector<std::string>{"c", "d"}));
}

TEST(IteratorTest, ValueGivesACopyOfTheString)
{
    List<String> list;
    list.append("first");
    list.append("second");
    Iterator<String> it(&list);
    EXPECT_TRUE(it.value().is_empty()) << "no element reached yet";
    ASSERT_TRUE(it.next());
    String copy = it.value();
    // value() gives a copy, so this change must not reach the list, whereas a change through
    // item() would.
    copy.append("!");
    EXPECT_STREQ(it.item()->c_str(), "first");
    EXPECT_STREQ(copy.c_str(), "first!");
    ASSERT_TRUE(it.next());
    EXPECT_STREQ(it.value().c_str(), "second");
    EXPECT_FALSE(it.next());
    EXPECT_TRUE(it.value().is_empty());
}

} // namespace
