# A thin wrapper: everything lives in chart.sh, which works without make too.
.PHONY: run test bench web
run:
	./chart.sh run $(ARGS)
test:
	./chart.sh test
bench:
	./chart.sh bench
web:
	./chart.sh web $(ARGS)
