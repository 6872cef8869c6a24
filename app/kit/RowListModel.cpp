#include "app/kit/RowListModel.hpp"
