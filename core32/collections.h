// The container family: List<T> (a doubly linked list that keeps its element count)
// and Stack<T> (a List whose top is the tail). Elements are values owned by the
// list, stored inside their nodes. A Cursor marks a position while a list is walked; Iterator<T> wraps the
// usual forward loop:
//
//     Iterator<String> it(names);
//     while (it.next())
//         use(*it.item());
//
// Operations that hand out elements return a pointer to the element inside its node,
// or null. An empty list or a cursor on no element is reported through the
// result (null, false, 0 or a default element); only Stack::pop on an empty stack and
// take() on a cursor that stands on no element end the program.
#pragma once

#include "core32/fatal.h"

#include <cstdint>

// Ends the program for pop on an empty Stack with "Stack<type>::pop".
[[noreturn]] void empty_stack_popped(const char* type_name);

// The name of T as the compiler writes it in a signature ("... [with T = String]";
// Clang: "... [T = String]"), cut out while compiling: the program then carries
// the name alone, and no run-time type information (it is built without).
template <typename T>
class ElementTypeName {
    static constexpr const char* signature() { return __PRETTY_FUNCTION__; }

    static constexpr int start()
    {
        const char* s = signature();
        int i = 0;
        while (s[i] != 0 && !(s[i] == 'T' && s[i + 1] == ' ' && s[i + 2] == '=' && s[i + 3] == ' '))
            ++i;
        return s[i] != 0 ? i + 4 : 0;
    }

    static constexpr int length()
    {
        const char* s = signature() + start();
        int n = 0;
        while (s[n] != 0 && s[n] != ';' && s[n] != ']')
            ++n;
        return n;
    }

    struct Text {
        char characters[length() + 1];
    };

    static constexpr Text cut()
    {
        Text text{};
        for (int i = 0; i < length(); ++i)
            text.characters[i] = signature()[start() + i];
        return text;
    }

    static constexpr Text text = cut();

public:
    static constexpr const char* name() { return text.characters; }
};

// The links of a node. Element-free so that a Cursor can point into lists of any type.
struct ListLink {
    ListLink* prev = nullptr; // toward the head; null for the first node
    ListLink* next = nullptr; // toward the tail; null for the last node
};

template <typename T>
struct ListNode : ListLink {
    T element;

    // A default element: 0 for numbers and handles, empty texts for String fields.
    ListNode() : element() {}
    explicit ListNode(const T& value) : element(value) {}
};

// A position in a list. Because it keeps both neighbours of the node it stands on,
// that node may be removed through the cursor (remove, take) and the walk goes on
// from the neighbours. Any other change to the list during a walk leaves the cursor
// undefined.
struct Cursor {
    ListLink* current = nullptr; // the node the cursor stands on, or null
    ListLink* next = nullptr;    // where a forward step goes
    ListLink* prev = nullptr;    // where a backward step goes
};

// The list itself. Its operations are ordinary member functions, so that a
// program carries only those it calls, once per element type.
template <typename T>
class List {
    using Node = ListNode<T>;

public:
    List() = default;
    ~List() { destroy_all(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    int32_t count() const { return count_; }
    bool is_empty() const { return count_ == 0; }

    // Walking. start/start_back put the cursor before the first / behind the last
    // element and tell whether there are elements; first/next/last/prev move the
    // cursor and return the element reached (null and no move when there is none).
    bool start(Cursor& cursor)
    {
        cursor.current = nullptr;
        cursor.next = head_;
        cursor.prev = nullptr;
        return head_ != nullptr;
    }

    bool start_back(Cursor& cursor)
    {
        cursor.current = nullptr;
        cursor.next = nullptr;
        cursor.prev = tail_;
        return tail_ != nullptr;
    }

    T* first(Cursor& cursor)
    {
        if (!head_)
            return nullptr;
        stand_on(cursor, head_);
        return element_of(head_);
    }

    T* next(Cursor& cursor)
    {
        if (!cursor.next)
            return nullptr;
        ListLink* node = cursor.next;
        stand_on(cursor, node);
        return element_of(node);
    }

    T* last(Cursor& cursor)
    {
        if (!tail_)
            return nullptr;
        stand_on(cursor, tail_);
        return element_of(tail_);
    }

    T* prev(Cursor& cursor)
    {
        if (!cursor.prev)
            return nullptr;
        ListLink* node = cursor.prev;
        stand_on(cursor, node);
        return element_of(node);
    }

    T* first_item() { return element_of(head_); }
    T* last_item() { return element_of(tail_); }
    T* current(Cursor& cursor) { return element_of(cursor.current); }
    // The element a step would reach; the cursor stays.
    T* peek_next(Cursor& cursor) { return element_of(cursor.next); }
    T* peek_prev(Cursor& cursor) { return element_of(cursor.prev); }

    // Adding. The pointer forms copy the element pointed to, or add a default
    // element for null. Each returns the new element.
    T* append(const T& value) { return link_at_tail(new Node(value)); }
    T* append(const T* element)
    {
        return link_at_tail(element ? new Node(*element) : new Node());
    }

    // Appends a copy of each element of other, first to last. Appending a list
    // to itself doubles it.
    void append_all(List& other)
    {
        Cursor cursor;
        int32_t remaining = other.count(); // other may be this list
        for (T* element = other.first(cursor); element && remaining > 0; element = other.next(cursor)) {
            append(element);
            --remaining;
        }
    }

    T* prepend(const T& value) { return link_at_head(new Node(value)); }
    T* prepend(const T* element)
    {
        return link_at_head(element ? new Node(*element) : new Node());
    }

    // Puts copies of the elements of other in front, in the order they have there.
    void prepend_all(List& other)
    {
        Cursor cursor;
        int32_t remaining = other.count(); // other may be this list
        for (T* element = other.last(cursor); element && remaining > 0; element = other.prev(cursor)) {
            prepend(element);
            --remaining;
        }
    }

    // Removing.
    void clear() { destroy_all(); }

    // Removes the element the cursor stands on; its neighbours still lead on.
    // False when the cursor stands on no element.
    bool remove(Cursor& cursor)
    {
        if (!cursor.current)
            return false;
        unlink_and_destroy(cursor.current);
        cursor.current = nullptr;
        return true;
    }

    // False when empty.
    bool remove_first()
    {
        if (!head_)
            return false;
        unlink_and_destroy(head_);
        return true;
    }

    bool remove_last()
    {
        if (!tail_)
            return false;
        unlink_and_destroy(tail_);
        return true;
    }

    // Removes n elements from the front; false as soon as the list runs empty.
    bool remove_first(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            if (!remove_first())
                return false;
        return true;
    }

    bool remove_last(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            if (!remove_last())
                return false;
        return true;
    }

    // Shortens the list to n elements and returns how many were removed; n <= 0
    // empties it. A list drops its last elements.
    int32_t limit(int32_t n)
    {
        int32_t before = count_;
        if (n <= 0) {
            clear();
            return before;
        }
        int32_t surplus = count_ - n;
        if (surplus <= 0)
            return 0;
        remove_last(surplus);
        return surplus;
    }

    // A copy of the element, which is then removed; a default value when empty.
    T take_first()
    {
        if (!head_)
            return T();
        T value(*element_of(head_));
        unlink_and_destroy(head_);
        return value;
    }

    T take_last()
    {
        if (!tail_)
            return T();
        T value(*element_of(tail_));
        unlink_and_destroy(tail_);
        return value;
    }

    // The cursor must stand on an element (internal error otherwise); a copy of it
    // is returned and the element removed as by remove().
    T take(Cursor& cursor)
    {
        if (!cursor.current)
            INTERNAL_ERROR();
        T value(*element_of(cursor.current));
        unlink_and_destroy(cursor.current);
        cursor.current = nullptr;
        return value;
    }

    // Moves the first element to the end, n times (n modulo count); negative n
    // rotates the other way. False for fewer than 2 elements or n = 0. Nodes are
    // relinked: element pointers stay valid.
    bool rotate_left(int32_t n)
    {
        if (count_ < 2 || n == 0)
            return false;
        if (n < 0) {
            // Same residue, but one whose negation does not overflow.
            if (n == INT32_MIN)
                n += count_;
            return rotate_right(-n);
        }
        for (int32_t steps = n % count_; steps > 0; --steps) {
            ListLink* old_head = head_;
            head_ = old_head->next;
            head_->prev = nullptr;
            old_head->prev = tail_;
            old_head->next = nullptr;
            tail_->next = old_head;
            tail_ = old_head;
        }
        return true;
    }

    bool rotate_right(int32_t n)
    {
        if (count_ < 2 || n == 0)
            return false;
        if (n < 0) {
            if (n == INT32_MIN)
                n += count_;
            return rotate_left(-n);
        }
        for (int32_t steps = n % count_; steps > 0; --steps) {
            ListLink* old_tail = tail_;
            tail_ = old_tail->prev;
            tail_->next = nullptr;
            old_tail->next = head_;
            old_tail->prev = nullptr;
            head_->prev = old_tail;
            head_ = old_tail;
        }
        return true;
    }

protected:
    int32_t count_ = 0;

private:
    static T* element_of(ListLink* link)
    {
        return link ? &static_cast<Node*>(link)->element : nullptr;
    }

    static void stand_on(Cursor& cursor, ListLink* node)
    {
        cursor.current = node;
        cursor.next = node->next;
        cursor.prev = node->prev;
    }

    T* link_at_tail(Node* node)
    {
        node->prev = tail_;
        node->next = nullptr;
        if (tail_)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
        ++count_;
        return &node->element;
    }

    T* link_at_head(Node* node)
    {
        node->prev = nullptr;
        node->next = head_;
        if (head_)
            head_->prev = node;
        else
            tail_ = node;
        head_ = node;
        ++count_;
        return &node->element;
    }

    void unlink_and_destroy(ListLink* node)
    {
        if (node->prev)
            node->prev->next = node->next;
        else
            head_ = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            tail_ = node->prev;
        --count_;
        delete static_cast<Node*>(node);
    }

    void destroy_all()
    {
        ListLink* node = head_;
        while (node) {
            ListLink* following = node->next;
            delete static_cast<Node*>(node);
            node = following;
        }
        head_ = nullptr;
        tail_ = nullptr;
        count_ = 0;
    }

    ListLink* head_ = nullptr;
    ListLink* tail_ = nullptr;
};

// A List whose top is the tail. limit() keeps the newest elements. A Stack is not
// usable as its List (the list is a private base): through a List, limit() would
// drop the newest elements instead. It can be walked and read as a List can.
template <typename T>
class Stack : private List<T> {
public:
    using List<T>::count;
    using List<T>::is_empty;
    using List<T>::clear;
    using List<T>::start;
    using List<T>::start_back;
    using List<T>::first;
    using List<T>::next;
    using List<T>::last;
    using List<T>::prev;
    using List<T>::first_item;
    using List<T>::last_item;
    using List<T>::current;

    // Puts a copy of the value on top; returns the new top element.
    T* push(const T& value) { return this->append(&value); }

    // Takes the top element. Popping an empty stack is fatal.
    T pop()
    {
        if (this->count_ < 1)
            empty_stack_popped(ElementTypeName<T>::name());
        return this->take_last();
    }

    // Drops the oldest elements until n are left; returns how many were removed.
    int32_t limit(int32_t n)
    {
        int32_t before = this->count_;
        if (n <= 0) {
            this->clear();
            return before;
        }
        int32_t removed = 0;
        while (this->count_ > n) {
            this->remove_first();
            ++removed;
        }
        return removed;
    }
};

// The forward loop over a list: next() steps and tells whether an element
// was reached, item() is that element (null before the first step and after the end).
template <typename T>
class Iterator {
public:
    explicit Iterator(List<T>& list) : Iterator(&list) {}
    // A null list gives an iterator that stops at once.
    explicit Iterator(List<T>* list) : list_(list)
    {
        if (list_)
            list_->start(cursor_);
    }

    bool next()
    {
        if (!list_)
            return false;
        item_ = list_->next(cursor_);
        return item_ != nullptr;
    }

    T* item() const { return item_; }

    // A copy of the element reached last; a default value when there is none.
    T value() const { return item_ ? *item_ : T(); }

private:
    List<T>* list_;
    Cursor cursor_;
    T* item_ = nullptr;
};
