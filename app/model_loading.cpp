#include "app/model_loading.hpp"

int load_model()
{
  return 0;
}
