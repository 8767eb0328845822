// The operations of Array; included by Array.h.

namespace velora::common {

template <class T>
Ref<RefCountedArray<T>> Array<T>::sharedEmpty()
{
    static Immortal<EmptyRefNoRemove> empty;
    return Ref<Body>(&*empty);
}

template <class T>
Array<T>& Array<T>::sharedInvalid()
{
    struct Invalid : Array
    {
        Invalid() { setInvalid(); }
    };
    static Immortal<Invalid> theInvalid;

    // Written only after a caller's misuse, so that threads can share it.
    if (theInvalid->isValid())
        theInvalid->setInvalid();
    return *theInvalid;
}

template <class T>
T* Array<T>::dummy()
{
    static Immortal<T> dummyT;
    return std::addressof(*dummyT);
}

template <class T>
bool Array<T>::checkValid_(bool* ok) const
{
    if (!valid_)
        reportFailure(ok);
    return valid_;
}

template <class T>
template <class Fill>
bool Array<T>::rebuild_(std::int64_t slots, bool* ok, Fill fill)
{
    Ref<Body> body(Body::create(slots));
    if (!body) {
        valid_ = false;
        reportFailure(ok);
        return false;
    }
    fill(*body, begin());
    body_.swap(body);
    return true;
}

template <class T>
bool Array<T>::reallocate_(int slots, int keep, bool* ok)
{
    return rebuild_(slots, ok, [keep](Body& body, T const* old) { body.appendCopies(old, keep); });
}

template <class T>
int Array<T>::indexOf(T const& value, int start, int end) const
{
    if (!hasIndex_(start))
        return -1;
    if (end == -1 || end > count())
        end = count();
    for (int index = start; index < end; ++index) {
        if (begin()[index] == value)
            return index;
    }
    return -1;
}

template <class T>
bool Array<T>::operator==(Array const& other) const
{
    return valid_ && other.valid_ && std::equal(begin(), end(), other.begin(), other.end());
}

template <class T>
T* Array<T>::getWritable(int index, bool* ok)
{
    T* const element = writableAt(index, ok);
    return element != nullptr ? element : dummy();
}

template <class T>
T* Array<T>::writableAt(int index, bool* ok)
{
    T* const elements = hasIndex_(index) ? writableData(ok) : nullptr;
    return elements != nullptr ? elements + index : nullptr;
}

template <class T>
T* Array<T>::writableData(bool* ok)
{
    if (!checkValid_(ok) || (count() > 0 && isShared() && !reallocate_(count(), count(), ok)))
        return nullptr;
    return body_->data();
}

template <class T>
T* Array<T>::resizeForOverwrite(int n, bool* ok)
{
    if (!checkValid_(ok))
        return nullptr;
    if (n <= 0) {
        clear();
        return body_->data();
    }
    if (!ownsRoomFor_(n) && !reallocate_(n, 0, ok))
        return nullptr;
    body_->setCountUninitialised(n);
    return body_->data();
}

template <class T>
void Array<T>::insert(int index, T const& value, bool* ok)
{
    int const n = count();
    if (!checkValid_(ok) || index < 0 || index > n)
        return;
    if (ownsRoomFor_(n + 1)) {
        body_->insert(index, value);
        return;
    }
    rebuild_(n + 1, ok, [&](Body& body, T const* old) {
        body.appendCopies(old, index);
        body.appendCopies(std::addressof(value), 1);
        body.appendCopies(old + index, n - index);
    });
}

template <class T>
void Array<T>::appendAll(int n, T const* source, bool* ok)
{
    if (!checkValid_(ok) || n <= 0)
        return;
    int const present = count();
    std::int64_t const total = std::int64_t{present} + n;
    if (ownsRoomFor_(total)) {
        body_->appendCopies(source, n);
        return;
    }
    rebuild_(total, ok, [&](Body& body, T const* old) {
        body.appendCopies(old, present);
        body.appendCopies(source, n);
    });
}

template <class T>
bool Array<T>::set(int index, T const& value, bool* ok)
{
    if (!checkValid_(ok) || !hasIndex_(index))
        return false;
    if (!isShared()) {
        // Through a copy: the element that is replaced may be what keeps `value` alive.
        T copy(value);
        body_->data()[index] = std::move(copy);
        return true;
    }
    int const n = count();
    return rebuild_(n, ok, [&](Body& body, T const* old) {
        body.appendCopies(old, index);
        body.appendCopies(std::addressof(value), 1);
        body.appendCopies(old + index + 1, n - index - 1);
    });
}

template <class T>
void Array<T>::erase(int index, int n, bool* ok)
{
    if (!checkValid_(ok) || !hasIndex_(index) || n <= 0)
        return;
    n = std::min(n, count() - index);
    if (!isShared()) {
        body_->erase(index, n);
        return;
    }
    int const kept = count() - n;
    rebuild_(kept, ok, [&](Body& body, T const* old) {
        body.appendCopies(old, index);
        body.appendCopies(old + index + n, kept - index);
    });
}

template <class T>
void Array<T>::eraseAll(T const& value, bool* ok)
{
    if (!checkValid_(ok))
        return;
    int const n = count();
    auto const matches = std::count(begin(), end(), value);
    if (matches == 0)
        return;
    rebuild_(n - matches, ok, [&](Body& body, T const* old) {
        for (T const* element = old; element != old + n; ++element) {
            if (!(*element == value))
                body.appendCopies(element, 1);
        }
    });
}

template <class T>
void Array<T>::removeDuplicates(IComparator<T> const& comparator, bool* ok, bool* removed)
{
    if (removed != nullptr)
        *removed = false;
    for (int earlier = 0; earlier < count(); ++earlier) {
        for (int later = earlier + 1; later < count();) {
            if (comparator.compare(*get(later), *get(earlier)) != 0) {
                ++later;
                continue;
            }
            erase(later, 1, ok);
            if (valid_ && removed != nullptr)
                *removed = true;
        }
    }
}

template <class T>
T Array<T>::popLast(bool* ok)
{
    int const last = count() - 1;
    T value(*get(last));
    if (last >= 0)
        erase(last, 1, ok);
    return value;
}

template <class T>
void Array<T>::reserve(int n, bool* ok)
{
    if (!checkValid_(ok))
        return;
    if (n > capacity())
        reallocate_(n, count(), ok);
    else if (n == 0 && capacity() != count())
        reallocate_(count(), count(), ok);
}

template <class T>
void Array<T>::resize(int n, bool* ok)
{
    if (!checkValid_(ok))
        return;
    if (n <= 0) {
        destroy();
        return;
    }
    bool const fitsExactly = !isShared() && capacity() == n;
    if (fitsExactly || reallocate_(n, std::min(n, count()), ok))
        body_->appendDefaults(n - count());
}

template <class T>
void Array<T>::clear()
{
    if (valid_ && !isShared())
        body_->clear();
    else
        destroy();
}

template <class T>
Array<T>& Array<T>::operator+=(Array const& other)
{
    if (!other.valid_)
        valid_ = false;
    for (int index = 0; index < other.count(); ++index) {
        if (!contains(other[index]))
            append(other[index]);
    }
    return *this;
}

template <class T>
Array<T> Array<T>::operator+(T const& value) const
{
    Array sum(*this);
    if (!contains(value))
        sum.append(value);
    return sum;
}

template <class T>
Array<T> Array<T>::operator+(Array const& other) const
{
    if (!valid_ || !other.valid_)
        return valid_ ? other : *this;
    Array sum(*this);
    sum += other;
    return sum;
}

template <class T>
Array<T> Array<T>::operator-(Array const& other) const
{
    if (!valid_ || !other.valid_)
        return valid_ ? other : *this;
    Array difference;
    for (T const& element : *this) {
        if (!other.contains(element))
            difference.append(element);
    }
    return difference;
}

} // namespace velora::common
