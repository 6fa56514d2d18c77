@echo Removed
