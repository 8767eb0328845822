#include "common/config/JsonHandle.h"

#include <cjson/cJSON.h>

#include <string_view>

cJSON* zqlink_cJSON_GetObjectItem(cJSON const* object, char const* key)
{
    return cJSON_GetObjectItem(object, key);
}

int zqlink_cJSON_GetArraySize(cJSON const* array)
{
    return cJSON_GetArraySize(array);
}

char* zqlink_cJSON_PrintUnformatted(cJSON const* item)
{
    return cJSON_PrintUnformatted(item);
}

void zqlink_cJSON_free(void* block)
{
    cJSON_free(block);
}

namespace velora::common {

bool JsonHandle::isBool() const
{
    return cJSON_IsBool(node_) != 0;
}

bool JsonHandle::isTrue() const
{
    return cJSON_IsTrue(node_) != 0;
}

bool JsonHandle::isNumber() const
{
    return cJSON_IsNumber(node_) != 0;
}

bool JsonHandle::isString() const
{
    return cJSON_IsString(node_) != 0;
}

bool JsonHandle::isArray() const
{
    return cJSON_IsArray(node_) != 0;
}

bool JsonHandle::isObject() const
{
    return cJSON_IsObject(node_) != 0;
}

bool JsonHandle::isReference() const
{
    return isValid() && (node_->type & cJSON_IsReference) != 0;
}

char const* JsonHandle::key() const
{
    return isValid() && node_->string != nullptr ? node_->string : "";
}

char const* JsonHandle::text() const
{
    return isString() && node_->valuestring != nullptr ? node_->valuestring : "";
}

int JsonHandle::integer() const
{
    return isNumber() ? node_->valueint : 0;
}

JsonHandle JsonHandle::member(char const* key) const
{
    JsonHandle last;
    for (JsonHandle const child : *this) {
        if (isObject() && std::string_view(child.key()) == key)
            last = child;
    }
    return last;
}

JsonHandle::Iterator JsonHandle::begin() const
{
    return Iterator(isValid() ? node_->child : nullptr);
}

JsonHandle::Iterator JsonHandle::end() const
{
    return Iterator(nullptr);
}

JsonHandle::Iterator& JsonHandle::Iterator::operator++()
{
    node_ = node_->next;
    return *this;
}

} // namespace velora::common
