#pragma once

#include "Platform/StoreValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {

class PersistentModel;

// One stored property of a model: its column and how it is read from and written to an object.
struct ModelField {
    QString name;
    StoreColumnType columnType = StoreColumnType::text;
    bool isOptional = false;
    std::function<StoreValue(const PersistentModel &)> read;
    // Sets the member directly (no change signal, no pending change): used when loading a row.
    // Throws StoreError for a value that does not decode.
    std::function<void(PersistentModel &, const StoreValue &)> load;
};

// A model's stored shape: its name (the table), its fields in declaration order, and how an
// empty object is made before a row is loaded into it.
struct ModelSchema {
    QString name;
    std::vector<ModelField> fields;
    std::function<std::shared_ptr<PersistentModel>()> makeEmpty;
    // Lookup aids for the store's own queries (columns in order); they constrain nothing.
    std::vector<QStringList> indexes = {};

    // The index of the field, or -1.
    int fieldIndex(QStringView fieldName) const
    {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == fieldName)
                return int(i);
        }
        return -1;
    }
};

// A field bound to a data member of Model; Model's own schema function may name private members.
template <typename Model, typename T>
ModelField storedField(QString name, T Model::*member)
{
    return ModelField{
        std::move(name),
        StoreCoding<T>::columnType,
        StoreCoding<T>::isOptional,
        [member](const PersistentModel &model) {
            return StoreCoding<T>::encode(static_cast<const Model &>(model).*member);
        },
        [member](PersistentModel &model, const StoreValue &value) {
            static_cast<Model &>(model).*member = StoreCoding<T>::decode(value);
        },
    };
}

} // namespace vorn
