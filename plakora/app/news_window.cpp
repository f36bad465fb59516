#include "plakora/app/news_window.h"

namespace plakora {

// Until the component is part of the build, the news window stays closed.
void ShowNews(int, int, int) {}
void CloseNews() {}

} // namespace plakora
