/* What the core asks of OpenMP, for a build without threads: libimagequant is compiled without
   OpenMP here, so the fit's pin to one thread has nothing to pin. */
int omp_get_max_threads(void) { return 1; }
void omp_set_num_threads(int threads) { (void)threads; }
