#pragma once

#include "common/ResultCode.h"
#include "common/containers/LinkList.h"

namespace velora::common {

/// First in, first out. It is not synchronised, and it never owns what a pointer element points to.
template <class T>
class Queue : private LinkList<T>
{
    using List = LinkList<T>;
    using node = typename List::node;

public:
    /// Allocates for every `push`.
    Queue() : List(1) {}

    /// Allocates `blockSize` nodes at a time and recycles them: the form for queues on the audio path.
    explicit Queue(int blockSize) : List(blockSize) {}

    int size() const { return this->count_; }
    bool isEmpty() const { return this->count_ == 0; }

    /// For a queue with a block size: after this succeeded, no `push` up to `n` elements allocates or fails.
    [[nodiscard]] ResultCode reserve(int n) { return toResult(this->reserveNodes(n)); }

    /// Fails, changing nothing, when there is no memory.
    [[nodiscard]] ResultCode push(T const& value)
    {
        node* const added = this->getNode(value, this->tail_);
        if (added == nullptr)
            return RC_ERROR;
        (this->tail_ != nullptr ? this->tail_->next : this->head_) = added;
        this->tail_ = added;
        ++this->count_;
        return RC_OK;
    }

    /// Takes the oldest element out; T() when there is none.
    T pop()
    {
        if (isEmpty())
            return T();
        T value(std::move(this->head_->value));
        unlink_(this->head_);
        return value;
    }

    /// The oldest element, left in place; T() when there is none.
    T front() const { return isEmpty() ? T() : this->head_->value; }

    /// Takes out the oldest element that equals `value`, keeping the order of the others; false when there is none.
    bool remove(T const& value)
    {
        for (node* candidate = this->head_; candidate != nullptr; candidate = candidate->next) {
            if (candidate->value == value) {
                unlink_(candidate);
                return true;
            }
        }
        return false;
    }

    void clear()
    {
        while (!isEmpty())
            unlink_(this->head_);
    }

private:
    void unlink_(node* linked)
    {
        (linked->prev != nullptr ? linked->prev->next : this->head_) = linked->next;
        (linked->next != nullptr ? linked->next->prev : this->tail_) = linked->prev;
        --this->count_;
        this->returnNode(linked);
    }
};

} // namespace velora::common
