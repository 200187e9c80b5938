/* The C API's contract as its header states it, case by case, in C99 over
 * the header alone: run by the C API's test (api/ttsengine_test.cc) and by
 * the outside program against the installed library
 * (api/testdata/outside/outside_test.c). */
#ifndef API_TESTDATA_OUTSIDE_CONTRACT_H_
#define API_TESTDATA_OUTSIDE_CONTRACT_H_

#ifdef __cplusplus
extern "C" {
#endif

/* Called once per case: its name, whether it holds, and what was seen. */
typedef void (*contract_report_fn)(const char* name, int ok, const char* seen, void* user);

/* Runs every case on the installed data (or TTSENGINE_DATA_DIR's); returns
 * how many failed. Changes the process's log callback (left unset) and, for
 * a moment, its standard error; forks for the out-of-memory case. */
int RunContractCases(contract_report_fn report, void* user);

#ifdef __cplusplus
}
#endif

#endif /* API_TESTDATA_OUTSIDE_CONTRACT_H_ */
