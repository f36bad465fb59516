/*
 * Passes both calls on unchanged to ShowAdd() and CloseAdd().
 */
#include "plakora/app/news_window.h"

#include "add/add.h"

namespace plakora {

void ShowNews(int product, int version, int mode) { ShowAdd(product, version, mode); }
void CloseNews() { CloseAdd(); }

} // namespace plakora
