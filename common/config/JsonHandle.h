#pragma once

struct cJSON;

extern "C" {

/// The first member named `key` in any letter case, or null.
cJSON* zqlink_cJSON_GetObjectItem(cJSON const* object, char const* key);
int zqlink_cJSON_GetArraySize(cJSON const* array);

/// One line of JSON, or null. Release it with `zqlink_cJSON_free`.
char* zqlink_cJSON_PrintUnformatted(cJSON const* item);
void zqlink_cJSON_free(void* block);
}

namespace velora::common {

/// A view of one value in a cJSON tree that someone else owns. An invalid handle is of no type and has no children.
class JsonHandle
{
public:
    class Iterator;

    JsonHandle() = default;
    explicit JsonHandle(cJSON const* node) : node_(node) {}

    bool isValid() const { return node_ != nullptr; }
    cJSON const* getJsonObject() const { return node_; }

    bool isBool() const;
    bool isTrue() const;
    bool isNumber() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;

    /// True when the node borrows its content from another tree.
    bool isReference() const;

    /// Never null: the key of an object's member and the text of a string, and empty for everything else.
    char const* key() const;
    char const* text() const;

    /// The integer part of a number, limited to the range of int.
    int integer() const;

    /// The member with exactly this key; the last one, if the key is repeated.
    JsonHandle member(char const* key) const;

    /// The members of an object or the elements of an array, in document order.
    Iterator begin() const;
    Iterator end() const;

private:
    cJSON const* node_ = nullptr;
};

class JsonHandle::Iterator
{
public:
    explicit Iterator(cJSON const* node) : node_(node) {}

    JsonHandle operator*() const { return JsonHandle(node_); }
    Iterator& operator++();
    bool operator!=(Iterator const& other) const { return node_ != other.node_; }

private:
    cJSON const* node_;
};

} // namespace velora::common
